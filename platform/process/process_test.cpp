// PROCESS_STOP_: the exit status and the lines on standard error of every
// kind of stop.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "platform/guardian.h"
#include "platform/observer.h"
#include "platform/standard_error.h"
#include "support/terminal.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_in_child;

// A BREAK answered on a terminal OUT, while a write to /dev/full is lost.
void break_after_lost_write(const std::string& full_path) {
    // The BREAK must win over the lost write: PROCESS_STOP_ flushes first, then tests
    // break_answered before first_lost_write. The child thus ends by SIGINT, with no line about an
    // incomplete OUT.
    const test_support::Terminal pty;
    dup2(pty.slave(), STDOUT_FILENO);
    const int16_t terminal = open_out("$TERM");
    // Statuses 100 and 101 mark a failed setup, apart from the statuses that the cases expect.
    if (symlink("/dev/full", full_path.c_str()) != 0) _exit(101);
    write_record(open_out("FULL"), "lost");
    raise(SIGINT);
    write_record(terminal, "broken");
    PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
}

void write_to_closed_pipe(void (*on_sigpipe)(int)) {
    signal(SIGPIPE, on_sigpipe);
    int ends[2];
    if (pipe(ends) != 0) _exit(100);
    // With the only read end closed, a write to the pipe raises SIGPIPE, or fails with EPIPE where
    // the signal is ignored.
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    write_record(open_out("$TERM"), "lost");
    PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
}

TEST_F(Files, ProcessStop) {
    // The 20000 given to list_into must produce more output than this limit, or the two limit
    // cases would lose no write.
    constexpr rlim_t kLimit = 100005;
    struct Case {
        const char* what;
        std::function<void()> body;
        int status;
        std::string err_start;
    };
    // Static, so that the lambdas can take its address without a capture and it is still there
    // when they run.
    static const int16_t code2 = 2;
    const Case cases[] = {
        {"normal", [] { list_into("log", 20000); }, 0, ""},
        {"completion code", [] { list_into("log", 20000, &code2); }, 2, ""},
        {"abnormal",
         [] {
             // An option of 1 selects the abnormal stop, which ends with status 1 and ignores the
             // completion code. The 19 is the length of the text without its null.
             const int16_t abnormal = 1;
             PROCESS_STOP_(&abnormal, "Can't open OUT file", 19, nullptr);
         },
         1, "Can't open OUT file\n"},
        {"abnormal after a failed request",
         [] {
             // The failed open is remembered as the last failed request, so the stop adds a second
             // line with its name and error.
             int16_t file_number = -1;
             FILE_OPEN_("$NOVOL.SUB.LIST", 15, &file_number);
             const int16_t abnormal = 1;
             PROCESS_STOP_(&abnormal, "Can't open OUT file", 19, nullptr);
         },
         1, "Can't open OUT file\nflatcmds: \\PROD.$NOVOL.SUB.LIST: error 14 (no such volume, device or process)\n"},
        {"file size limit",
         [] {
             // The normal stop starts from status 0; the lost write raises it to 1.
             limit_file_size(kLimit);
             list_into("log", 20000);
         },
         1, "flatcmds: OUT is incomplete: error 45 (disk full or file too large)\n"},
        {"file size limit, code 2",
         [] {
             // Only status 0 is replaced after a lost write, so code 2 survives while the line is
             // still written.
             limit_file_size(kLimit);
             list_into("log", 20000, &code2);
         },
         2, "flatcmds: OUT is incomplete: error 45 (disk full or file too large)\n"},
        {"BREAK after a lost write", [this] { break_after_lost_write(host_path("full")); }, 128 + SIGINT, ""},
        {"full device",
         [] {
             // Opening /dev/full succeeds and each write fails for lack of space, so the loss
             // shows up only when the output is written.
             const int full = open("/dev/full", O_WRONLY);
             dup2(full, STDOUT_FILENO);
             write_record(open_out("$TERM"), "lost");
             PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
         },
         1, "flatcmds: OUT is incomplete: error 45 (disk full or file too large)\n"},
        {"reader gone", [] { write_to_closed_pipe(SIG_DFL); }, 128 + SIGPIPE, ""},
        {"reader gone, SIGPIPE ignored", [] { write_to_closed_pipe(SIG_IGN); }, 0, ""},
    };
    for (const Case& c : cases) {
        // Each case starts without the log of the one before.
        fs::remove(host_path("log"));
        const auto child = run_in_child(c.body);
        EXPECT_EQ(child.status, c.status) << c.what;
        EXPECT_EQ(child.err.substr(0, c.err_start.size()), c.err_start) << c.what;
        // An empty err_start matches the start of anything, so this check is what proves that a
        // silent stop wrote nothing.
        EXPECT_EQ(child.err.empty(), c.err_start.empty()) << c.what << ": " << child.err;
        // Comparing only the start would let extra lines through; equal counts of LF rule them
        // out.
        EXPECT_EQ(std::count(child.err.begin(), child.err.end(), '\n'),
                  std::count(c.err_start.begin(), c.err_start.end(), '\n'))
            << c.what;
    }
}

// An observer that says on standard error what its normal stop is told.
bool say_stop(const platform::Stop& stop) {
    // The reason is shown as its number, so the expected text depends on kTooManyFiles being 1.
    const std::string reason = stop.reason == nullptr ? "none" : std::to_string(static_cast<int>(*stop.reason));
    platform::say_on_stderr("reason " + reason + ", text " + std::string(stop.text));
    return false;
}

// Both stop callbacks return false, which reports no failure, so the observer does not change the
// exit status.
const platform::RunObserver kStopSayer{[](const platform::ReaderOpened&) {},
                                       [](const platform::ReaderClosed&) {},
                                       [](const platform::OpenFailed&) {},
                                       say_stop,
                                       [](const platform::Stop&, int) { return false; },
                                       [] {}};

// The stop's text, after the reason told (or none).
[[noreturn]] void stop_with_text() {
    const int16_t code = 1;
    PROCESS_STOP_(nullptr, "A.B", 3, &code);
}

// The middle case tells the reason first and watches second: it would print "reason 1" if
// tell_stop_reason kept a reason with no observer set.
TEST_F(Files, StopReasonIsKeptOnlyWhileAnObserverWatches) {
    struct Case {
        const char* what;
        void (*body)();
        std::string err;
    };
    const Case cases[] = {
        {"told while watched",
         [] {
             platform::watch_run(&kStopSayer);
             platform::tell_stop_reason(platform::StopReason::kTooManyFiles);
             stop_with_text();
         },
         "reason 1, text A.B\n"},
        {"told before watched",
         [] {
             platform::tell_stop_reason(platform::StopReason::kTooManyFiles);
             platform::watch_run(&kStopSayer);
             stop_with_text();
         },
         "reason none, text A.B\n"},
        {"not told",
         [] {
             platform::watch_run(&kStopSayer);
             stop_with_text();
         },
         "reason none, text A.B\n"},
    };
    for (const Case& c : cases) {
        // PROCESS_STOP_ ends its process, so each body needs its own child, which also keeps its
        // observer and reason from the next case.
        const auto child = run_in_child(c.body);
        EXPECT_EQ(child.status, 1) << c.what;
        EXPECT_EQ(child.err, c.err) << c.what;
    }
}

} // namespace
