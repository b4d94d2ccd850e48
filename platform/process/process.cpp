// The process: PROCESS_STOP_ with its exit status, and the lines on standard
// error.
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/block_writing.h"
#include "process/break_key.h"
#include "errors/errors.h"
#include "platform/exit_status.h"
#include "files/file_opening.h"
#include "platform/guardian.h"
#include "names/names.h"
#include "process/process.h"
#include "names/text_and_numbers.h"
#include "reports/record.h"

namespace {

// A stop after the BREAK key ends the process as Ctrl-C ends it, so that a
// calling shell sees SIGINT (and a loop of it stops too).
[[noreturn]] void end_by_sigint() {
    signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    raise(SIGINT);
    _exit(platform::kExitBySignal + SIGINT);
}

// The abnormal stop's text, then the request by name that failed last.
[[noreturn]] void stop_abnormally(const char* text, int16_t text_length) {
    platform::say_on_stderr(platform::handed_text(text, text_length));
    const platform::FailedRequest& failed = platform::last_failed_request();
    if (failed.error != 0) platform::say_on_stderr("flatcmds: " + failed.name + ": " + platform::error_text(failed.error));
    _exit(platform::kExitFailure);
}

// A completion code is an exit status; one that the host cannot show as one
// is a failure all the same.
int exit_status(const int16_t* completion_code) {
    const int code = completion_code == nullptr ? 0 : *completion_code;
    return code >= 0 && code <= platform::kHighestExitStatus ? code : platform::kExitFailure;
}

// Moves the parts of a write past the n bytes written.
void skip_written(iovec*& parts, int& count, size_t n) {
    for (; count > 0 && n >= parts->iov_len; ++parts, --count) n -= parts->iov_len;
    if (count > 0) {
        parts->iov_base = static_cast<char*>(parts->iov_base) + n;
        parts->iov_len -= n;
    }
}

} // namespace

void platform::say_on_stderr(std::string_view line) {
    char lf = '\n';
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&lf, 1}};
    iovec* rest = parts;
    int count = 2;
    // The rest after a short write or a signal; a standard error that fails
    // leaves nowhere to tell of it.
    while (count > 0) {
        const ssize_t n = writev(STDERR_FILENO, rest, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        skip_written(rest, count, static_cast<size_t>(n));
    }
}

void PROCESS_STOP_(const int16_t* options, const char* text, int16_t text_length,
                   const int16_t* completion_code) {
    platform::flush_all();
    if (platform::break_answered()) end_by_sigint();
    if (options != nullptr && *options == 1) stop_abnormally(text, text_length);
    int status = exit_status(completion_code);
    const int16_t shown_error = platform::tell_why_stopped(status, platform::handed_text(text, text_length));
    if (const int lost = platform::first_lost_write()) {
        platform::say_on_stderr("flatcmds: OUT is incomplete: " + platform::error_text(platform::error_of(lost)));
        if (status == platform::kExitSuccess) status = platform::kExitFailure;
    }
    if (shown_error != 0) {
        platform::say_on_stderr("flatcmds: standard output: " + platform::error_text(shown_error));
        if (status == 0) status = 1;
    }
    // _exit: stdio buffers that a forked child inherited are not written twice.
    _exit(status);
}
