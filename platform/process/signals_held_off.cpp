// The ending signals held off, and the caller's mask given back.
#include "platform/signals_held_off.h"

#include <initializer_list>

namespace platform {

SignalsHeldOff::SignalsHeldOff() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &callers_);
}

SignalsHeldOff::~SignalsHeldOff() { sigprocmask(SIG_SETMASK, &callers_, nullptr); }

} // namespace platform
