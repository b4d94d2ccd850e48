// The command line's refusals.
#include "refusals.h"

#include "platform/exit_status.h"
#include "platform/standard_error.h"
#include "platform/start.h"
#include "reports/fault_lines.h"

namespace cli {

int begin_run() {
    std::string refusal;
    // start_run gets the string to hold its reason; refuse prints it here, so the caller need only
    // return the status.
    return platform::start_run(&refusal) ? 0 : refuse(refusal);
}

int refuse(const std::string& refusal) {
    platform::say_own_line(refusal);
    return exit_status::kRefused;
}

// Shares refuse's exit status; only the printing differs.
int refuse_usage(const std::string& refusal) {
    reports::say_wrong_parameters(refusal);
    return exit_status::kRefused;
}

} // namespace cli
