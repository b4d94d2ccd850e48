// The process starts here: a host option when the first argument is one,
// else a listing of the command line. The program's procedures end the
// process themselves; a host option or a refusal returns its exit status.
#include "listing.h"
#include "options.h"
#include "platform/start.h"

int main(int argc, char** argv) {
    platform::prepare_process();
    const cli::Arguments arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? static_cast<size_t>(argc - 1) : 0);
    if (!arguments.empty()) {
        const cli::HostOption* option = cli::host_option(arguments[0]);
        // An option that takes nothing is one only when it stands alone.
        if (option != nullptr && (!option->takes.empty() || arguments.size() == 1))
            return option->run(arguments.subspan(1));
    }
    return cli::run_listing(arguments, reports::Shown::kListing);
}
