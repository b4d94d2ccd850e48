// What the host options show on standard output, seen through the
// platform's write seam in a child that runs the command line as main does:
// to a pipe every write is whole lines of at most PIPE_BUF bytes, and after a
// write that failed nothing more goes there, --help's two parts being one
// output.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "options.h"
#include "platform/host_writes.h"
#include "platform/start.h"
#include "support/listing.h"
#include "support/sandbox.h"

namespace {

using test_support::local;

// The write of standard output numbered `failing` (from 1) fails with EIO;
// 0: none. Each write is told on standard error, `write N LF` (N its bytes,
// LF 1 when it ends with one), or `failed N LF`, and goes nowhere.
size_t failing = 0;
size_t writes = 0;

ssize_t seam(int fd, const void* bytes, size_t count) {
    if (fd != STDOUT_FILENO) return ::write(fd, bytes, count);
    const bool ended = count > 0 && static_cast<const char*>(bytes)[count - 1] == '\n';
    const bool fails = ++writes == failing;
    const std::string told = (fails ? "failed " : "write ") + std::to_string(count) + " " + (ended ? "1" : "0") + "\n";
    if (::write(STDERR_FILENO, told.data(), told.size()) < 0) _exit(123);
    if (fails) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(count);
}

// The command line run as main runs it, standard output on a pipe that is
// never read (the seam takes its writes), with the seam in place of the
// host's write.
void run_on_a_pipe(const test_support::Sandbox& box, std::vector<std::string> words) {
    if (chdir(box.root().c_str()) != 0 || setenv("PWD", box.root().c_str(), 1) != 0) _exit(120);
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) _exit(121);
    platform::prepare_process();
    platform::host_write = seam;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    cli::run_host_option(argv);
    _exit(122);
}

struct Seen {
    std::vector<size_t> writes; // bytes of each write, the failed one too
    size_t unended = 0;         // writes that did not end with an LF
    size_t after_failed = 0;    // writes after the one that failed
    std::string said;           // the rest of standard error
};

Seen seen_in(const std::string& err) {
    Seen seen;
    bool failed = false;
    for (const std::string& line : test_support::split_lines(err)) {
        size_t bytes = 0;
        int ended = 0;
        char what[8] = {};
        if (std::sscanf(line.c_str(), "%7s %zu %d", what, &bytes, &ended) == 3 &&
            (std::string(what) == "write" || std::string(what) == "failed")) {
            seen.writes.push_back(bytes);
            seen.unended += ended == 0;
            seen.after_failed += failed;
            failed = failed || std::string(what) == "failed";
        } else {
            seen.said += line + "\n";
        }
    }
    return seen;
}

// A tree of many files: some 70 KiB of --files and --tree, more than a
// pipe's block.
test_support::Sandbox& many_files() {
    static test_support::Sandbox box;
    static bool made = false;
    if (!made) {
        std::string top;
        for (int i = 0; i < 3000; ++i) {
            const std::string file = "F" + std::to_string(1000 + i);
            box.write(local(file), "");
            top += "O " + file + "\n";
        }
        box.write(local("TOP"), top);
        made = true;
    }
    return box;
}

const std::string kStandardOutputLost =
    "flatcmds: standard output: error 190 (other host failure such as an I/O error)\n";
const std::string kOutLost = "flatcmds: OUT is incomplete: error 190 (other host failure such as an I/O error)\n";

TEST(ShownOutput, GoesToAPipeInWholeLinesAndNothingAfterAFailedWrite) {
    struct Row {
        std::string what;
        std::vector<std::string> words;
        size_t failing;
        int status;
        std::string said;
        size_t fewest_writes;
    };
    const Row rows[] = {
        {"--files", {"--files", "TOP"}, 0, 0, "", 6},
        {"--tree", {"--tree", "TOP"}, 0, 0, "", 8},
        {"--files, its first write failed", {"--files", "TOP"}, 1, 1, kStandardOutputLost, 1},
        {"--files, a later write failed", {"--files", "TOP"}, 3, 1, kStandardOutputLost, 3},
        {"--tree, a later write failed", {"--tree", "TOP"}, 2, 1, kStandardOutputLost, 2},
        // The help text, then the part: one output.
        {"--help", {"--help"}, 0, 0, "", 2},
        {"--help, the help text's write failed", {"--help"}, 1, 1, kOutLost, 1},
        {"--help, the part's write failed", {"--help"}, 2, 1, kStandardOutputLost, 2},
        // The version's line, then the banner on OUT.
        {"--version", {"--version"}, 0, 0, "", 2},
        {"--version, its first line's write failed", {"--version"}, 1, 1, kStandardOutputLost, 1},
        {"--version, the banner's write failed", {"--version"}, 2, 1, kOutLost, 2},
    };
    const test_support::Sandbox& box = many_files();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        failing = row.failing;

        const test_support::ChildResult r = test_support::run_in_child([&] { run_on_a_pipe(box, row.words); });

        const Seen seen = seen_in(r.err);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(seen.said, row.said);
        EXPECT_GE(seen.writes.size(), row.fewest_writes);
        for (const size_t bytes : seen.writes) EXPECT_LE(bytes, static_cast<size_t>(PIPE_BUF));
        EXPECT_EQ(seen.unended, 0u) << "writes that do not end a line";
        EXPECT_EQ(seen.after_failed, 0u) << "writes after the failed one";
        if (row.failing != 0) {
            EXPECT_EQ(seen.writes.size(), row.failing) << "writes after the failed one";
        }
    }
}

} // namespace
