// --depfile's FILE seen through the platform's write seam, in a child that
// runs the command line as main does: every write of the new file beside
// FILE has the ending signals held off, and one that lands during the write
// lands only after the rename or the removal, so that neither a normal stop
// nor a lost write leaves half a FILE or the new file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "options.h"
#include "platform/guardian.h"
#include "platform/host_writes.h"
#include "platform/start.h"
#include "reports/output_file.h"
#include "reports/reports.h"
#include "reports/whole_file.h"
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

namespace {

// Every signal that signal(7) gives Term or Core as its default action, but
// SIGKILL and SIGXFSZ; the real-time ones too.
std::vector<int> ending_signals() {
    std::vector<int> signals = {SIGABRT, SIGALRM, SIGBUS,  SIGFPE,  SIGHUP,  SIGILL,    SIGINT,
                                SIGIO,   SIGPIPE, SIGPROF, SIGPWR,  SIGQUIT, SIGSEGV,   SIGSTKFLT,
                                SIGSYS,  SIGTERM, SIGTRAP, SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

// Where the writer's seams send the signal: as it draws the new file's
// name, while the listing or the rule is written into it, as it closes it
// right before the rename.
enum class When : uint8_t { kAtCreation, kDuringWrite, kBeforeRename };

int signal_to_send = 0;
When when_to_send = When::kAtCreation;
// The new file's descriptor: --output's is standard output; the depfile's
// any past the standard ones.
bool new_file_is_stdout = false;

uint64_t random_then_signal() {
    if (when_to_send == When::kAtCreation) kill(getpid(), signal_to_send);
    return 12345;
}

ssize_t write_then_signal(int fd, const void* bytes, size_t count) {
    const ssize_t written = ::write(fd, bytes, count);
    const bool new_file = new_file_is_stdout ? fd == STDOUT_FILENO : fd > STDERR_FILENO;
    if (new_file && when_to_send == When::kDuringWrite) kill(getpid(), signal_to_send);
    return written;
}

int close_then_signal(int fd) {
    if (when_to_send == When::kBeforeRename) kill(getpid(), signal_to_send);
    return ::close(fd);
}

// `words` run as main runs them in the sandbox's root, standard output on
// listing.txt, each signal at its default action (a sanitizer's handlers
// too), with no core; the seams send the signal.
void run_signalled(const test_support::Sandbox& box, std::vector<std::string> words) {
    if (chdir(box.root().c_str()) != 0 || setenv("PWD", box.root().c_str(), 1) != 0) _exit(120);
    const int fd = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(121);
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal(signal_to_send, SIG_DFL);
    platform::prepare_process();
    platform::host_write = write_then_signal;
    reports::whole_file_host.random = random_then_signal;
    reports::whole_file_host.close = close_then_signal;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    cli::run_host_option(argv);
    _exit(122);
}

struct Point {
    When when;
    std::string what;
};

const Point kPoints[] = {
    {When::kAtCreation, "at the new file's creation"},
    {When::kDuringWrite, "during its write"},
    {When::kBeforeRename, "right before its rename"},
};

// The depfile: every ending signal is held from the new file's creation to
// its rename, so that it lands after the rename: FILE whole, the new file
// gone, the run ended by the signal.
TEST(DepfileSignalled, LandsOnlyOnceFileIsWhole) {
    const std::string rule = "stdout.txt: \\\n " + local("A") + "\n" + local("A") + ":\n";
    for (const int signal : ending_signals()) {
        for (const Point& point : kPoints) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " " + point.what);
            const test_support::Sandbox box;
            box.write(local("A"), "a1\n");
            box.write("listing.d", "old\n");
            signal_to_send = signal;
            when_to_send = point.when;

            new_file_is_stdout = false;

            const test_support::ChildResult r = test_support::run_in_child([&box] {
                run_signalled(box, {"--depfile", "listing.d", "A"});
            });

            EXPECT_EQ(r.status, 128 + signal) << r.err;
            EXPECT_EQ(box.read("listing.d"), rule);
            EXPECT_EQ(test_support::host_files(box.root()),
                      (std::set<std::string>{local("A"), "stdout.txt", "listing.d"}))
                << "the new file left beside FILE";
        }
    }
}

// --output: a signal that lands before the rename removes the new file and
// leaves FILE as it was; the rename itself is not cut, so one that comes
// while it is due lands after it, FILE whole. The run ends by the signal.
TEST(OutputSignalled, LeavesFileWholeOrAsItWas) {
    const std::string old = "an older listing\n";
    for (const int signal : ending_signals()) {
        for (const Point& point : kPoints) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " " + point.what);
            const test_support::Sandbox box;
            box.write(local("A"), "a1\n");
            box.write("listing.txt", old);
            signal_to_send = signal;
            when_to_send = point.when;

            new_file_is_stdout = true;

            const test_support::ChildResult r = test_support::run_in_child([&box] {
                run_signalled(box, {"--output", "listing.txt", "A"});
            });

            EXPECT_EQ(r.status, 128 + signal) << r.err;
            const std::string now = box.read("listing.txt");
            if (point.when == When::kBeforeRename) {
                EXPECT_TRUE(now.ends_with("a1\nRead successful\n")) << now;
            } else {
                EXPECT_EQ(now, old);
            }
            EXPECT_EQ(test_support::host_files(box.root()),
                      (std::set<std::string>{local("A"), "stdout.txt", "listing.txt"}))
                << "the new file left beside FILE";
        }
    }
}

} // namespace

namespace {

void stop_abnormally() {
    static char text[] = "Can't open OUT file";
    const int16_t abnormal = 1;
    PROCESS_STOP_(&abnormal, text, static_cast<int16_t>(sizeof text - 1), nullptr);
}

// The abnormal stop, as the program stops when OUT cannot be opened, with
// --output's new file made: the new file removed, FILE as it was.
TEST(OutputAbnormalStop, RemovesTheNewFileAndLeavesFile) {
    const test_support::Sandbox box;
    box.write(local("A"), "a1\n");
    box.write("listing.txt", "an older listing\n");

    const test_support::ChildResult r = test_support::run_in_child([&box] {
        if (chdir(box.root().c_str()) != 0 || setenv("PWD", box.root().c_str(), 1) != 0) _exit(120);
        platform::prepare_process();
        const char* const words[] = {"A"};
        if (!platform::start_run(nullptr) || !platform::take_command_line(platform::read_command_line(words), nullptr))
            _exit(121);
        if (reports::begin_output("listing.txt") != 0) _exit(122);
        reports::Watching watching;
        watching.output = "listing.txt";
        reports::watch(std::move(watching));
        platform::enter(stop_abnormally);
    });

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Can't open OUT file\n");
    EXPECT_EQ(box.read("listing.txt"), "an older listing\n");
    EXPECT_EQ(test_support::host_files(box.root()), (std::set<std::string>{local("A"), "listing.txt"}))
        << "the new file left beside FILE";
}

} // namespace
