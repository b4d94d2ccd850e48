// The runs of the program: the run begun, the startup message built from
// the command line, the reports set to watch, and the program entered.
#include "listing.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/exit_status.h"
#include "platform/guardian.h"
#include "platform/home_terminal.h"
#include "platform/standard_error.h"
#include "platform/start.h"
#include "run/flatcmds.h"

namespace cli {

namespace {

int refused(const std::string& refusal) {
    platform::say_on_stderr("flatcmds: " + refusal);
    return exit_status::kRefused;
}

// The words of the arguments, blanks and commas separating them, as the
// program splits its parameter text: none, one or more.
size_t words_in(Arguments arguments, std::string_view& first) {
    size_t words = 0;
    for (const std::string_view argument : arguments) {
        for (size_t at = argument.find_first_not_of(" ,"); at != std::string_view::npos;
             at = argument.find_first_not_of(" ,", at)) {
            const size_t end = std::min(argument.find_first_of(" ,", at), argument.size());
            if (words++ == 0) first = argument.substr(at, end - at);
            at = end;
        }
    }
    return words;
}

bool is_help_option(std::string_view word) {
    std::string upper(word);
    int16_t length = 0;
    STRING_UPSHIFT_(upper.data(), static_cast<int16_t>(upper.size()), upper.data(),
                    static_cast<int16_t>(upper.size()), &length);
    return upper == "-H" || upper == "-HELP";
}

// --tree and --files take one OBEY file name: no run-option list, no help
// option and no further word.
bool one_obey_file_name(Arguments after) {
    std::string_view first;
    return words_in(after, first) <= 1 && !first.starts_with('/') && !is_help_option(first);
}

// The program entered with the run begun and the startup message of
// `words`; a refusal's status otherwise.
int start_program(Arguments words, platform::MainProc main_proc) {
    std::string refusal;
    if (!platform::take_command_line(words, &refusal)) return refused(refusal);
    platform::enter(main_proc);
}

int begun_listing(Arguments words, reports::Shown shown) {
    reports::watch(shown);
    return start_program(words, FLATCMDS);
}

int show_what_is_read(Arguments after, std::string_view option, reports::Shown shown) {
    std::string refusal;
    if (!platform::start_run(&refusal)) return refused(refusal);
    if (!one_obey_file_name(after)) return refused(std::string(option) + " takes one OBEY file name");
    platform::put_sink_as_home_terminal();
    return begun_listing(after, shown);
}

} // namespace

int run_listing(Arguments words, reports::Shown shown) {
    std::string refusal;
    if (!platform::start_run(&refusal)) return refused(refusal);
    return begun_listing(words, shown);
}

int run_help(Arguments) {
    static char help[] = "-HELP";
    char* const words[] = {help};
    return run_listing(words, reports::Shown::kListing);
}

int run_version(Arguments) {
    std::string refusal;
    if (!platform::start_run(&refusal)) return refused(refusal);
    return start_program({}, show_version);
}

int run_tree(Arguments after) { return show_what_is_read(after, "--tree", reports::Shown::kTree); }

int run_files(Arguments after) { return show_what_is_read(after, "--files", reports::Shown::kFiles); }

} // namespace cli
