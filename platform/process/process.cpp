// The process: PROCESS_STOP_ with its exit status.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "files/block_writing.h"
#include "files/file_opening.h"
#include "names/text_and_numbers.h"
#include "platform/errors.h"
#include "platform/exit_status.h"
#include "platform/guardian.h"
#include "platform/standard_error.h"
#include "process/break_key.h"
#include "process/observing.h"

#ifdef FLATCMDS_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// LeakSanitizer looks at exit(), which no stop reaches: the sanitizer build
// looks before each end of the process instead.
void look_for_leaks() {
#ifdef FLATCMDS_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}

// A stop after the BREAK key ends the process as Ctrl-C ends it, so that a
// calling shell sees SIGINT (and a loop of it stops too).
[[noreturn]] void end_by_sigint() {
    signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    look_for_leaks();
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    raise(SIGINT);
    _exit(exit_status::kBySignal + SIGINT);
}

// The abnormal stop's text, then the request by name that failed last.
[[noreturn]] void stop_abnormally(const char* text, int16_t text_length) {
    platform::say_on_stderr(platform::handed_text(text, text_length));
    const platform::FailedRequest& failed = platform::last_failed_request();
    if (failed.error != 0) platform::say_own_line(failed.name + ": " + platform::error_text(failed.error));
    platform::tell_stopped_abnormally();
    look_for_leaks();
    _exit(exit_status::kFailure);
}

// A completion code is an exit status; one that the host cannot show as one
// is a failure all the same.
int exit_status_of(const int16_t* completion_code) {
    const int code = completion_code == nullptr ? exit_status::kCompleted : *completion_code;
    return code >= 0 && code <= exit_status::kHighestCompletionCode ? code : exit_status::kFailure;
}

} // namespace

void PROCESS_STOP_(const int16_t* options, const char* text, int16_t text_length, const int16_t* completion_code) {
    platform::flush_all();
    if (platform::break_answered()) end_by_sigint();
    if (options != nullptr && *options == 1) stop_abnormally(text, text_length);
    int status = exit_status_of(completion_code);
    const platform::Stop stop{static_cast<int16_t>(status), platform::told_stop_reason(),
                              platform::handed_text(text, text_length)};
    bool failed = platform::tell_stopping(stop);
    if (const int lost = platform::first_lost_write()) {
        platform::say_own_line("OUT is incomplete: " + platform::error_text(platform::error_of(lost)));
        failed = true;
    }
    if (failed && status == exit_status::kCompleted) status = exit_status::kFailure;
    if (platform::tell_stopped(stop, status) && status == exit_status::kCompleted) status = exit_status::kFailure;
    look_for_leaks();
    // _exit: stdio buffers that a forked child inherited are not written twice.
    _exit(status);
}
