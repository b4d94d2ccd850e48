// The host options: each the first argument of the command line, in one
// table, from which every part of the command line that names them is made.
#pragma once

#include <span>
#include <string_view>

namespace cli {

using Arguments = std::span<char* const>;

struct HostOption {
    std::string_view option; // as typed: --tree
    std::string_view takes;  // what follows it; empty when nothing does
    std::string_view words;  // its line of --help
    // Runs it with the arguments after it: the exit status, where it does
    // not end the process itself.
    int (*run)(Arguments after);
};

// Every host option, in the order of --help.
std::span<const HostOption> host_options();
// The host option of a first argument; null when it is none.
const HostOption* host_option(std::string_view first);

} // namespace cli
