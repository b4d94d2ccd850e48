// The command line's refusals.
#include "refusals.h"

#include "platform/exit_status.h"
#include "platform/standard_error.h"
#include "platform/start.h"

namespace cli {

int begin_run() {
    std::string refusal;
    return platform::start_run(&refusal) ? 0 : refuse(refusal);
}

int refuse(const std::string& refusal) {
    platform::say_on_stderr("flatcmds: " + refusal);
    return exit_status::kRefused;
}

int refuse_usage(const std::string& refusal) {
    platform::say_on_stderr("flatcmds: " + refusal);
    platform::say_on_stderr("Try 'flatcmds --help' for more information.");
    return exit_status::kRefused;
}

} // namespace cli
