// Block writing seen through the host write: what each hand-over to OUT is
// (its size, its last byte, the signals held off during it), and that nothing
// more goes to a file once a hand-over to it was lost.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/block_writing.h"
#include "files/files_fixture.h"
#include "platform/facts.h"
#include "platform/guardian.h"
#include "platform/home_terminal_sink.h"
#include "platform/host_writes.h"
#include "platform/standard_output.h"
#include "support/sandbox.h"
#include "support/terminal.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_in_child;

// Line i of a listing: 9 digits.
std::string numbered_line(int i) {
    char line[16];
    std::snprintf(line, sizeof line, "%09d", i);
    return line;
}

// --- What each hand-over is -------------------------------------------------------

// What the recording host write saw; the bytes themselves go nowhere.
struct HandOvers {
    int calls = 0;
    size_t largest = 0;
    int unended = 0; // writes that did not end with LF
    int held = 0;    // writes during which all four ending signals were blocked
    int some_held = 0;
};

HandOvers seen;

bool blocked(const sigset_t& mask, int signal) { return sigismember(&mask, signal) == 1; }

ssize_t recording_write(int, const void* bytes, size_t count) {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    const int held = blocked(mask, SIGINT) + blocked(mask, SIGTERM) + blocked(mask, SIGHUP) + blocked(mask, SIGQUIT);
    ++seen.calls;
    seen.largest = std::max(seen.largest, count);
    seen.unended += count == 0 || static_cast<const char*>(bytes)[count - 1] != '\n';
    seen.held += held == 4;
    seen.some_held += held > 0;
    return static_cast<ssize_t>(count);
}

// Lines of 0 to 250 bytes, some 3 MiB: several large blocks, many small ones.
void write_lines_of_every_length(int16_t file_number) {
    const std::string text(250, 'x');
    for (int i = 0; i < 25000; ++i) write_record(file_number, text.substr(0, static_cast<size_t>(i * 7 % 251)));
}

// OUT as standard output on what the descriptor that `make` gives is.
int16_t standard_output_on(const std::function<int()>& make) {
    const int fd = make();
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(2);
    return open_out("$TERM");
}

// Pipes and sockets get whole lines of at most PIPE_BUF bytes, never with the
// signals held off; regular files get large blocks with them held off.
TEST(BlockWriting, EachHandOverFitsWhatOutIs) {
    struct Case {
        const char* what;
        std::function<int16_t()> open;
        size_t largest;
        bool held;
    };
    const test_support::Sandbox box;
    box.mkdir(kStartup);
    const std::string file = box.path("out");
    const Case cases[] = {
        {"standard output, a pipe",
         [] {
             return standard_output_on([] {
                 int ends[2];
                 return pipe(ends) == 0 ? ends[1] : -1;
             });
         },
         PIPE_BUF, false},
        {"standard output, a socket",
         [] {
             return standard_output_on([] {
                 int ends[2];
                 return socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0 ? ends[1] : -1;
             });
         },
         PIPE_BUF, false},
        {"standard output, a regular file",
         [&file] {
             return standard_output_on([&file] { return open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666); });
         },
         platform::kLargeBlockBytes, true},
        {"EDIT file",
         [] {
             int16_t file_number = -1;
             const int16_t read_write = 0;
             if (OPENEDIT_("NEW", 3, &file_number, &read_write) != 0) _exit(3);
             return file_number;
         },
         platform::kLargeBlockBytes, true},
    };
    for (const Case& c : cases) {
        const auto child = run_in_child([&c] {
            const int16_t file_number = c.open();
            platform::host_write = recording_write;
            write_lines_of_every_length(file_number);
            platform::flush_all();
            std::fprintf(stderr, "%d %zu %d %d %d", seen.calls, seen.largest, seen.unended, seen.held, seen.some_held);
        });
        ASSERT_EQ(child.status, 0) << c.what;
        HandOvers got;
        ASSERT_EQ(std::sscanf(child.err.c_str(), "%d %zu %d %d %d", &got.calls, &got.largest, &got.unended, &got.held,
                              &got.some_held),
                  5)
            << c.what << ": " << child.err;
        EXPECT_GE(got.calls, 3) << c.what;
        EXPECT_LE(got.largest, c.largest) << c.what;
        EXPECT_GT(got.largest, c.largest / 2) << c.what << ": blocks fuller than half";
        EXPECT_EQ(got.unended, 0) << c.what << ": a write that does not end a line";
        EXPECT_EQ(got.held, c.held ? got.calls : 0) << c.what << ": writes with the ending signals held off";
        EXPECT_EQ(got.some_held, got.held) << c.what << ": writes with some ending signals held off";
    }
}

// --- A pipe's block in pieces ---------------------------------------------------

// The size of every host write in order, and those that did not end with an
// LF; the write numbered `failing_write_number` (from 1) fails with EIO.
std::vector<size_t> pieces;
int unended_pieces = 0;
size_t failing_write_number = 0;

ssize_t piece_write(int, const void* bytes, size_t count) {
    pieces.push_back(count);
    unended_pieces += count == 0 || static_cast<const char*>(bytes)[count - 1] != '\n';
    if (pieces.size() == failing_write_number) {
        errno = EIO;
        return -1;
    }
    return static_cast<ssize_t>(count);
}

// A pipe's block goes out in pieces of whole lines of at most PIPE_BUF bytes,
// back to back; a lost piece is the last write of all.
TEST(BlockWriting, APipesBlockGoesOutInWholeLinePieces) {
    static_assert(platform::kPipeBlockBytes == 48 * 1024 && PIPE_BUF == 4096, "the writes below");
    struct Case {
        const char* what;
        size_t line_bytes; // with its LF
        int lines;
        size_t failing; // the write that fails, from 1; 0 for none
        std::vector<size_t> writes;
    };
    const test_support::Sandbox box; // $TERM is looked up in its settings
    std::vector<size_t> two_blocks(12, 4000);
    two_blocks.insert(two_blocks.end(), {1000, 4000, 4000, 3000});
    const Case cases[] = {
        {"lines that end exactly at a piece's 4096th byte", 1024, 8, 0, {4096, 4096}},
        {"a line across a piece's 4096th byte, in the next piece", 1000, 5, 0, {4000, 1000}},
        {"lines that fill a block exactly", 1024, 48, 0, std::vector<size_t>(12, 4096)},
        {"a line that does not fit in the rest of a block, in the next block", 1000, 60, 0, two_blocks},
        {"a lost write in the middle of a block's pieces", 1000, 30, 3, {4000, 4000, 4000}},
    };
    for (const Case& c : cases) {
        const auto child = run_in_child([&c] {
            const int16_t file_number = standard_output_on([] {
                int ends[2];
                return pipe(ends) == 0 ? ends[1] : -1;
            });
            platform::host_write = piece_write;
            failing_write_number = c.failing;
            const std::string line(c.line_bytes - 1, 'x');
            for (int i = 0; i < c.lines; ++i) write_record(file_number, line);
            platform::flush_all();
            // After a lost piece the next line is refused without a write.
            if (c.failing != 0 && write_record(file_number, line) == 0) _exit(2);
            platform::flush_all();
            for (const size_t piece : pieces) std::fprintf(stderr, "%zu ", piece);
            std::fprintf(stderr, "unended %d", unended_pieces);
        });
        ASSERT_EQ(child.status, 0) << c.what;
        std::string expected;
        for (const size_t piece : c.writes) expected += std::to_string(piece) + " ";
        EXPECT_EQ(child.err, expected + "unended 0") << c.what;
    }
}

// --- After a lost hand-over -----------------------------------------------------

int calls_after_the_loss = 0;

ssize_t counting_write(int fd, const void* bytes, size_t count) {
    ++calls_after_the_loss;
    return write(fd, bytes, count);
}

constexpr rlim_t kLimit = 100005;

void set_soft_file_size_limit(rlim_t bytes) {
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
}

// Lines until one is refused with 45; then the limit is lifted, and every
// later line must be refused with 45 too, without a call to the host (a line
// on standard error counts those that were not). The stop must hand nothing
// more over either.
[[noreturn]] void write_past_a_lost_hand_over(int16_t file_number) {
    int i = 0;
    while (write_record(file_number, numbered_line(i)) == 0)
        if (++i > 1000000) _exit(91);
    set_soft_file_size_limit(RLIM_INFINITY);
    platform::host_write = counting_write;
    int taken = 0;
    for (int later = 0; later < 200000; ++later) taken += write_record(file_number, "later") != file_error::kFileFull;
    if (taken + calls_after_the_loss > 0)
        std::fprintf(stderr, "%d later lines taken, %d host writes\n", taken, calls_after_the_loss);
    CLOSEALLEDIT();
    PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
}

TEST(BlockWriting, NothingMoreGoesToAFileAfterALostHandOver) {
    struct Case {
        const char* what;
        std::function<int16_t(const std::string&)> open; // given the host file of $SYSTEM.STARTUP.LOG
    };
    const Case cases[] = {
        {"EDIT file",
         [](const std::string&) {
             int16_t file_number = -1;
             const int16_t read_write = 0;
             if (OPENEDIT_("LOG", 3, &file_number, &read_write) != 0) _exit(95);
             return file_number;
         }},
        {"standard output redirected to a file",
         [](const std::string& path) {
             if (dup2(open(path.c_str(), O_WRONLY | O_APPEND), STDOUT_FILENO) < 0) _exit(96);
             return open_out("$TERM");
         }},
    };
    const std::string old = "old line 1\nold line 2\n";
    const test_support::Sandbox box;
    for (const Case& c : cases) {
        box.write(kStartup + std::string("log"), old);
        const std::string path = box.path(kStartup + std::string("log"));
        const auto child = run_in_child([&c, &path] {
            signal(SIGXFSZ, SIG_IGN);
            set_soft_file_size_limit(kLimit);
            write_past_a_lost_hand_over(c.open(path));
        });
        EXPECT_EQ(child.status, 1) << c.what;
        EXPECT_EQ(child.err, "flatcmds: OUT is incomplete: error 45 (disk full or file too large)\n") << c.what;
        const std::string after = box.read(kStartup + std::string("log"));
        const std::string expected = (old + numbered_lines(20000)).substr(0, kLimit);
        const size_t differs = static_cast<size_t>(
            std::mismatch(after.begin(), after.end(), expected.begin(), expected.end()).first - after.begin());
        EXPECT_EQ(differs, after.size()) << c.what << ": " << after.substr(differs, 40);
        EXPECT_EQ(after.size(), kLimit) << c.what;
    }
}

ssize_t failing_write(int, const void*, size_t) {
    errno = EIO;
    return -1;
}

// A child whose standard output is a pseudo-terminal, as a user's is.
test_support::ChildResult on_a_terminal(const std::function<void()>& body) {
    const test_support::Terminal terminal;
    return run_in_child([&terminal, &body] {
        dup2(terminal.slave(), STDOUT_FILENO);
        body();
    });
}

// A BREAK pending on a terminal OUT still ends the next write with 111, also
// after a lost hand-over; the write after it gets the kept error.
TEST(BlockWriting, BreakStillEndsTheNextTerminalWriteAfterALostOne) {
    const test_support::Sandbox box; // $TERM is looked up in its settings
    const auto child = on_a_terminal([] {
        const int16_t file_number = open_out("$TERM");
        platform::host_write = failing_write;
        const int16_t lost = write_record(file_number, "lost");
        if (lost == 0) _exit(2);
        platform::host_write = counting_write;
        raise(SIGINT);
        if (write_record(file_number, "broken") != file_error::kBreakOnTerminal) _exit(3);
        if (write_record(file_number, "later") != lost) _exit(4);
        if (calls_after_the_loss != 0) _exit(5);
    });
    EXPECT_EQ(child.status, 0) << child.err;
}

// A terminal reached by name, through a link under the root, is what the
// home terminal is: device type 6, each line one write, and Ctrl-C its BREAK
// key.
TEST(BlockWriting, ATerminalNamedAsOutIsATerminal) {
    const test_support::Sandbox box;
    box.mkdir(kStartup);
    const test_support::Terminal terminal;
    const std::string link = box.path(kStartup + std::string("tty"));
    ASSERT_EQ(symlink(ttyname(terminal.slave()), link.c_str()), 0);
    const auto child = run_in_child([] {
        int16_t type_info[kTypeInfoWords] = {};
        if (FILE_GETINFOBYNAME_("TTY", 3, type_info) != 0 || type_info[kTypeInfoDeviceType] != kDeviceTerminal)
            _exit(2);
        const int16_t file_number = open_out("TTY");
        if (device_of(file_number) != kDeviceTerminal) _exit(3);
        platform::host_write = recording_write;
        for (const char* line : {"one", "two", "three"}) write_record(file_number, line);
        if (seen.calls != 3 || seen.unended != 0) _exit(4);
        raise(SIGINT);
        if (write_record(file_number, "broken") != file_error::kBreakOnTerminal) _exit(5);
        if (seen.calls != 3) _exit(6);
    });
    EXPECT_EQ(child.status, 0) << child.err;
}

// With the sink in the home terminal's place, the home terminal is a stream,
// also when standard output is a terminal, that takes every line and hands
// none to the host.
TEST(BlockWriting, TheSinkTakesTheLinesWithoutTheHost) {
    const test_support::Sandbox box; // $TERM is looked up in its settings
    const auto child = on_a_terminal([] {
        platform::put_sink_as_home_terminal();
        int16_t type_info[kTypeInfoWords] = {};
        if (FILE_GETINFOBYNAME_("$TERM", 5, type_info) != 0 || type_info[kTypeInfoDeviceType] != kDeviceStream)
            _exit(2);
        const int16_t file_number = open_out("$TERM");
        if (FILE_GETINFO_(file_number, nullptr, type_info) != 0 || type_info[kTypeInfoDeviceType] != kDeviceStream)
            _exit(3);
        platform::host_write = recording_write;
        write_lines_of_every_length(file_number);
        platform::flush_all();
        if (seen.calls != 0) _exit(4);
    });
    EXPECT_EQ(child.status, 0) << child.err;
}

// --- Standard output appended to a file (>>) -------------------------------------

// Its old last line is ended before the first new line, by the listing's
// writer and by the host's rooms' alike, and only when a line comes.
TEST(BlockWriting, StandardOutputAppendedToAFileKeepsItsOldLinesWhole) {
    struct Case {
        std::string before;
        std::vector<std::string> lines;
        bool shown; // written by the host's rooms, not as OUT
        std::string after;
    };
    const Case cases[] = {
        {"old\n", {"a", "b"}, false, "old\na\nb\n"},
        {"old", {"a", "b"}, false, "old\na\nb\n"},
        {"", {"a"}, false, "a\n"},
        {"old", {}, false, "old"},
        {"old\r", {"a"}, false, "old\r\na\n"},
        {"old", {"a", "b"}, true, "old\na\nb\n"},
        {"", {"a"}, true, "a\n"},
    };
    const test_support::Sandbox box;
    const std::string path = box.path("appended");
    for (const Case& c : cases) {
        const std::string shown = testing::PrintToString(c.before) + (c.shown ? ", shown" : "");
        box.write("appended", c.before);
        const auto child = run_in_child([&c, &path] {
            if (dup2(open(path.c_str(), O_WRONLY | O_APPEND), STDOUT_FILENO) < 0) _exit(2);
            if (c.shown) {
                for (const std::string& line : c.lines) platform::show_line(line);
                if (platform::hand_shown_over() != 0) _exit(3);
                _exit(0);
            }
            const int16_t out = open_out("$TERM");
            for (const std::string& line : c.lines) write_record(out, line);
            PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
        });
        EXPECT_EQ(child.status, 0) << shown << ": " << child.err;
        EXPECT_EQ(box.read("appended"), c.after) << shown;
    }
}

// --- Writing EDIT files ---------------------------------------------------------

TEST_F(Files, OutEditFileGetsLinesAfterItsLastLine) {
    struct Case {
        std::optional<std::string> before;
        std::vector<std::string> lines;
        std::string after;
    };
    const Case cases[] = {
        {std::nullopt, {"a", "b"}, "a\nb\n"},
        {std::nullopt, {}, ""},
        {"old\n", {"a", "b"}, "old\na\nb\n"},
        {"old", {"a"}, "old\na\n"},
        {"old", {}, "old"},
        {"old\r", {"a"}, "old\r\na\n"},
        {"", {""}, "\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all(box.path("G/system/newsub"));
        if (c.before) box.write("G/system/newsub/newfile", *c.before);
        int16_t file_number = -1;
        ASSERT_EQ(open_for_writing("$System.NewSub.NewFile", file_number), 0);
        write_lines(file_number, c.lines);
        EXPECT_EQ(CLOSEEDIT(file_number), 0);
        EXPECT_EQ(box.read("G/system/newsub/newfile"), c.after) << testing::PrintToString(c.before);
    }
}

TEST_F(Files, ManyOutLinesAreWrittenWholeAndInOrder) {
    std::vector<std::string> lines;
    std::string expected;
    for (int i = 0; i < 30000; ++i) {
        lines.push_back(std::to_string(i) + std::string(static_cast<size_t>(i % 70), '.'));
        expected += lines.back() + "\n";
    }
    int16_t file_number = -1;
    ASSERT_EQ(open_for_writing("log", file_number), 0);
    write_lines(file_number, lines);
    CLOSEEDIT(file_number);
    EXPECT_EQ(box.read(kStartup + std::string("log")), expected);
}

TEST_F(Files, WriteCutByTheHostLeavesOldLinesIntact) {
    const std::string old = "old line\nold line without LF";
    put("log", old);
    const auto child = run_in_child([] {
        limit_file_size(200000);
        list_into("log", 40000);
    });
    EXPECT_EQ(child.status, 1);
    const std::string after = box.read(kStartup + std::string("log"));
    const std::string expected = old + "\n" + numbered_lines(40000);
    ASSERT_EQ(after.size(), 200000u);
    EXPECT_EQ(after, expected.substr(0, after.size()));
}

} // namespace
