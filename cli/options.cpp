// The table of host options.
#include "options.h"

#include <algorithm>

#include "completion/complete_command.h"
#include "listing.h"

namespace cli {

namespace {

constexpr HostOption kHostOptions[] = {
    {"--tree", "NAME", "the command files that listing NAME reads, as a tree", run_tree},
    {"--files", "NAME", "their host paths, one a line", run_files},
    {"--complete", "WORD", "the names that WORD can be completed to, for the shell", completion::complete_command},
    {"--version", "", "the version, then the banner", run_version},
    {"--help", "", "this text", run_help},
};

} // namespace

std::span<const HostOption> host_options() { return kHostOptions; }

const HostOption* host_option(std::string_view first) {
    const auto found = std::find_if(std::begin(kHostOptions), std::end(kHostOptions),
                                    [&](const HostOption& row) { return row.option == first; });
    return found != std::end(kHostOptions) ? found : nullptr;
}

} // namespace cli
