// Signals held off for a scope in which a file must not be left half
// written: they land when it ends, as they would have landed before it. By
// default those that end a run from outside (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT), as block writes hold them.
#pragma once

#include <signal.h>

namespace platform {

class SignalsHeldOff {
public:
    SignalsHeldOff();
    explicit SignalsHeldOff(const sigset_t& signals);
    ~SignalsHeldOff();
    SignalsHeldOff(const SignalsHeldOff&) = delete;
    SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

private:
    sigset_t callers_;
};

} // namespace platform
