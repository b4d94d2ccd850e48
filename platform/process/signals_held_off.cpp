// Signals held off, and the caller's mask given back.
#include "platform/signals_held_off.h"

#include <initializer_list>

namespace platform {

namespace {

sigset_t from_outside() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, signal);
    return signals;
}

} // namespace

SignalsHeldOff::SignalsHeldOff() : SignalsHeldOff(from_outside()) {}

SignalsHeldOff::SignalsHeldOff(const sigset_t& signals) { sigprocmask(SIG_BLOCK, &signals, &callers_); }

SignalsHeldOff::~SignalsHeldOff() { sigprocmask(SIG_SETMASK, &callers_, nullptr); }

} // namespace platform
