// The BREAK key: while OUT is a terminal, SIGINT only notes a BREAK, which
// the next write to the terminal answers with its error.
#include "process/break_key.h"

#include <signal.h>

namespace platform {

namespace {

volatile sig_atomic_t break_pressed = 0;
bool answered = false;

void on_break(int) { break_pressed = 1; }

} // namespace

void catch_break() {
    struct sigaction action = {};
    sigaction(SIGINT, nullptr, &action);
    if (action.sa_handler == SIG_IGN) return;
    action = {};
    action.sa_handler = on_break;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool take_break() {
    if (!break_pressed) return false;
    break_pressed = 0;
    answered = true;
    return true;
}

bool break_answered() { return answered; }

void reset_break() {
    break_pressed = 0;
    answered = false;
}

} // namespace platform
