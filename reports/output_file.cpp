// --output's new file, from its creation to its rename or removal: a signal
// that ends the run removes it first.
#include "reports/output_file.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/errors.h"
#include "platform/signals_held_off.h"
#include "platform/standard_error.h"
#include "reports/escaping.h"
#include "reports/whole_file.h"

namespace reports {

namespace {

WholeFile output;
// The new file's path for the handler, which may not allocate; empty once
// it is renamed or removed.
char beside_path[PATH_MAX];

// Removes the new file, then lets the signal take its default action, so
// that the run still ends by it.
void on_ending_signal(int signal) {
    if (beside_path[0] != '\0') unlink(beside_path);
    raise(signal);
    sigset_t landing;
    sigemptyset(&landing);
    sigaddset(&landing, signal);
    sigprocmask(SIG_UNBLOCK, &landing, nullptr);
}

void remove_on_ending_signals() {
    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    action.sa_mask = ending_signals();
    action.sa_flags = static_cast<int>(SA_RESETHAND); // the sign bit, given unsigned
    for (int signal = 1; signal <= SIGRTMAX; ++signal)
        if (sigismember(&action.sa_mask, signal) == 1) sigaction(signal, &action, nullptr);
}

void say(std::string_view file, const std::string& what) { platform::say_own_line(escaped_path(file) + what); }

void forget_new_file() { beside_path[0] = '\0'; }

} // namespace

int begin_output(std::string_view file) {
    const platform::SignalsHeldOff held(ending_signals());
    if (const int failure = output.open(file)) return failure;
    if (!output.in_place()) {
        std::strncpy(beside_path, output.beside().c_str(), sizeof beside_path - 1);
        remove_on_ending_signals();
    }
    if (dup2(output.fd(), STDOUT_FILENO) >= 0) return 0;
    const int failure = errno;
    forget_new_file();
    output.discard();
    return failure;
}

bool end_output(std::string_view file, int status, std::span<const std::string> read) {
    const platform::SignalsHeldOff held(ending_signals());
    const bool in_place = output.in_place();
    const bool read_as_command_file = !in_place && is_one_of(output.target(), read);
    forget_new_file();
    if (in_place || read_as_command_file || status != 0) output.discard();
    if (read_as_command_file) {
        say(file, " not written: it is a command file of the listing");
        return true;
    }
    if (in_place) return false;
    int failure = 0;
    if (status == 0)
        failure = output.replace();
    else if (unlink(output.target().c_str()) != 0 && errno != ENOENT)
        failure = errno;
    if (failure == 0) return false;
    say("--output " + std::string(file), ": " + platform::error_text(platform::error_of(failure)));
    return true;
}

void abandon_output() {
    forget_new_file();
    output.discard();
}

} // namespace reports
