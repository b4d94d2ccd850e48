// --depfile's FILE seen through the platform's write seam, in a child that
// runs the command line as main does: every write of the new file beside
// FILE has the ending signals held off, and one that lands during the write
// lands only after the rename or the removal, so that neither a normal stop
// nor a lost write leaves half a FILE or the new file behind.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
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

// What the seam does to the writes of the new file, the only descriptor
// past the standard ones that the run writes to.
bool lose_the_write = false;
bool signal_during_the_write = false;

bool all_held() {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        if (sigismember(&mask, signal) != 1) return false;
    return true;
}

// A write of the new file with some ending signal not held ends the child
// with status 99.
ssize_t seam(int fd, const void* bytes, size_t count) {
    if (fd <= STDERR_FILENO) return ::write(fd, bytes, count);
    if (!all_held()) _exit(99);
    if (signal_during_the_write) kill(getpid(), SIGTERM);
    if (lose_the_write) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, bytes, count);
}

// flatcmds --depfile listing.d A, standard output on listing.txt, as main
// runs it, with the seam in place of the host's write.
void run_depfile(const test_support::Sandbox& box) {
    if (chdir(box.root().c_str()) != 0 || setenv("PWD", box.root().c_str(), 1) != 0) _exit(120);
    const int fd = open("listing.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(121);
    platform::prepare_process();
    platform::host_write = seam;
    std::vector<std::string> words = {"--depfile", "listing.d", "A"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    cli::run_host_option(argv);
    _exit(122);
}

TEST(DepfileWriting, HoldsTheEndingSignalsFromTheNewFileToItsRename) {
    const std::string old_file = "listing.txt: old\n";
    const std::string rule = "listing.txt: \\\n " + local("A") + "\n" + local("A") + ":\n";
    struct Row {
        std::string what;
        bool lost;
        bool signal;
        int status;
        std::string depfile;
        std::string err;
    };
    const std::string lost = "flatcmds: --depfile listing.d: error 45 (disk full or file too large)\n";
    const Row rows[] = {
        {"a normal stop", false, false, 0, rule, ""},
        {"a signal during the write", false, true, 128 + SIGTERM, rule, ""},
        {"a lost write", true, false, 1, old_file, lost},
        // The signal lands before the line can be said.
        {"a signal during a lost write", true, true, 128 + SIGTERM, old_file, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const test_support::Sandbox box;
        box.write(local("A"), "a1\n");
        box.write("listing.d", old_file);
        lose_the_write = row.lost;
        signal_during_the_write = row.signal;

        const test_support::ChildResult r = test_support::run_in_child([&box] { run_depfile(box); });

        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(box.read("listing.d"), row.depfile);
        EXPECT_EQ(test_support::host_files(box.root()), (std::set<std::string>{local("A"), "listing.txt", "listing.d"}))
            << "the new file left beside FILE";
    }
}

} // namespace
