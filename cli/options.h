// The host options: each the first argument of the command line, in one
// table, from which the refusals and --help's own part are made.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cli {

using Arguments = std::span<char* const>;

struct HostOption {
    std::string_view option; // as typed: --tree
    std::string_view takes;  // what follows it; empty when nothing may
    std::string_view words;  // its line of --help
    // Runs it with the arguments after it, the run begun (but for
    // --complete): the exit status, where it does not end the process.
    int (*run)(Arguments after);
};

// The table, in --help's order.
std::span<const HostOption> host_options();
// Runs the host option that the first argument names, or refuses it.
int run_host_option(Arguments arguments);
// --help's own part, after the program's help text: a line for each host
// option of the table, then the settings and the manual page.
std::string help_part();
// The same part made from `table`.
std::string help_part(std::span<const HostOption> table);

} // namespace cli
