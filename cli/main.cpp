// The process starts here: a host option when the first argument begins
// with --, which no Guardian name does; else a listing of the command line.
// The program's procedures end the process themselves; a host option or a
// refusal returns its exit status.
#include "listing.h"
#include "options.h"
#include "platform/start.h"

int main(int argc, char** argv) {
    platform::prepare_process();
    const cli::Arguments arguments(argv + (argc > 0 ? 1 : 0), argc > 0 ? static_cast<size_t>(argc - 1) : 0);
    if (!arguments.empty() && std::string_view(arguments[0]).starts_with("--")) return cli::run_host_option(arguments);
    return cli::run_listing(arguments);
}
