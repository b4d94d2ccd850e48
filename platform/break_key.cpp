// The BREAK key: while OUT is a terminal, SIGINT only notes a BREAK, which
// the next write to the terminal answers with its error.
#include "platform/break_key.h"

#include <signal.h>

namespace host {

namespace {

volatile sig_atomic_t break_pressed = 0;

void on_break(int) { break_pressed = 1; }

} // namespace

void catch_break() {
    struct sigaction action = {};
    action.sa_handler = on_break;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool take_break() {
    if (!break_pressed) return false;
    break_pressed = 0;
    return true;
}

void reset_break() { break_pressed = 0; }

} // namespace host
