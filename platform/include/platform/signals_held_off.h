// The signals that end a run from outside (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT), held off for a scope in which a file must not be left half
// written: they land when it ends, as they would have landed before it.
#pragma once

#include <signal.h>

namespace platform {

class SignalsHeldOff {
public:
    SignalsHeldOff();
    ~SignalsHeldOff();
    SignalsHeldOff(const SignalsHeldOff&) = delete;
    SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

private:
    sigset_t callers_;
};

} // namespace platform
