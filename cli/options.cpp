// The table of host options, and what is made from it.
#include "options.h"

#include <algorithm>

#include "completion/complete_command.h"
#include "listing.h"
#include "refusals.h"
#include "reports/escaping.h"

namespace cli {

namespace {

// Shared by the table row and the test in run_host_option, so the row that skips begin_run is the
// one the table holds.
constexpr std::string_view kComplete = "--complete";

// A row is all that an option needs: lookup, refusal of extra words and the help line all read it.
// An empty second field makes run_host_option refuse any further word.
constexpr HostOption kHostOptions[] = {
    {"--tree", "NAME", "the command files that listing NAME reads, as a tree", run_tree},
    {"--files", "NAME", "their host paths, one a line", run_files},
    {"--check", "NAME", "every fault of that tree, each where it is, one a line", run_check},
    {"--output", "FILE ...", "the listing into FILE, whole, and no FILE when it stops short", run_output},
    {"--depfile", "FILE ...", "the listing, and FILE for make: its target and the files read", run_depfile},
    {kComplete, "WORD", "the names that WORD can be completed to, for the shell", completion::complete_command},
    {"--version", "", "the version, then the banner", run_version},
    {"--help", "", "this text", run_help},
};

// The option and what follows it, padded to this width in --help.
constexpr size_t kUsageWidth = 18;

// Matches the whole word, case included: --tree=X or --Tree gives null. The pointer is into the
// static table, so it stays valid.
const HostOption* host_option(std::string_view first) {
    const auto found = std::find_if(std::begin(kHostOptions), std::end(kHostOptions),
                                    [&](const HostOption& row) { return row.option == first; });
    return found != std::end(kHostOptions) ? found : nullptr;
}

} // namespace

std::span<const HostOption> host_options() { return kHostOptions; }

// Needs at least one argument, which main has checked.
int run_host_option(Arguments arguments) {
    const std::string_view first = arguments[0];
    const HostOption* option = host_option(first);
    // The shell's completion asks before any setting is checked: it stays
    // quiet.
    if (option != nullptr && option->option == kComplete) return option->run(arguments.subspan(1));
    // Comes before the option's own checks, so a malformed setting is reported even when the
    // option is unknown.
    if (const int refused = begin_run()) return refused;
    if (option == nullptr) return refuse_usage("unknown option: " + reports::escaped_text(first));
    // The size counts the option itself: --version x has size 2 and is refused. Other rows get
    // their words unchecked.
    if (option->takes.empty() && arguments.size() > 1)
        return refuse_usage(std::string(option->option) + " takes nothing after it");
    return option->run(arguments.subspan(1));
}

std::string help_part() { return help_part(host_options()); }

std::string help_part(std::span<const HostOption> table) {
    std::string part = "\nOptions of flatcmds on this host, each as the first argument:\n";
    for (const HostOption& row : table) {
        std::string usage(row.option);
        if (!row.takes.empty()) usage += " " + std::string(row.takes);
        // The max keeps resize from cutting a longer usage: --output FILE ... has 17 characters
        // and gains one blank, while a usage of 22 stays whole.
        usage.resize(std::max(usage.size(), kUsageWidth), ' ');
        part += "  " + usage + "  " + std::string(row.words) + "\n";
    }
    return part + "Settings: GUARDIAN_ROOT, GUARDIAN_NODE, GUARDIAN_DEFAULTS, GUARDIAN_OSVERSION.\n"
                  "See 'man flatcmds' for the names, the settings and the exit statuses.\n";
}

} // namespace cli
