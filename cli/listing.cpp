// The runs of the program: the startup message built from the command line,
// the reports set to watch, and the program entered.
#include "listing.h"

#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "platform/facts.h"
#include "platform/guardian.h"
#include "platform/home_terminal.h"
#include "platform/start.h"
#include "refusals.h"
#include "reports/depfile.h"
#include "reports/escaping.h"
#include "reports/host_file.h"
#include "reports/reports.h"
#include "run/flatcmds.h"

namespace cli {

namespace {

constexpr std::string_view kSeparators = " ,";

// The words of the arguments, blanks and commas separating them, as the
// program splits its parameter text.
std::vector<std::string_view> words_in(Arguments arguments) {
    std::vector<std::string_view> words;
    for (const std::string_view argument : arguments)
        for (size_t at = argument.find_first_not_of(kSeparators); at != std::string_view::npos;
             at = argument.find_first_not_of(kSeparators, at)) {
            const size_t end = std::min(argument.find_first_of(kSeparators, at), argument.size());
            words.push_back(argument.substr(at, end - at));
            at = end;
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

// --tree, --files and --check take one OBEY file name: no run-option list, no help
// option and no further word.
bool one_obey_file_name(Arguments after) {
    const std::vector<std::string_view> words = words_in(after);
    return words.empty() || (words.size() == 1 && !words[0].starts_with('/') && !is_help_option(words[0]));
}

// The arguments joined by blanks, as the stand-in joins them, without the
// blanks before them.
std::string joined(Arguments words) {
    std::string text;
    for (const std::string_view word : words) text += std::string(word) + " ";
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// The OBEY file name as typed: the first word after the run-option list, or
// the first word of all where the text begins with a run-option list that
// the stand-in refused.
std::string outermost_as_typed(Arguments words, bool options_refused) {
    const std::string text = joined(words);
    std::string_view rest = text;
    if (rest.starts_with('/') && !options_refused) rest.remove_prefix(std::min(rest.find('/', 1), rest.size() - 1) + 1);
    const size_t first = rest.find_first_not_of(kSeparators);
    if (first == std::string_view::npos) return {};
    rest.remove_prefix(first);
    return std::string(rest.substr(0, rest.find_first_of(kSeparators)));
}

// The startup message of `words`: 0, or the stand-in's refusal's status,
// after its line the host-file line of a path that it took for a run-option
// list.
int take_command_line(Arguments words) {
    std::string refusal;
    if (platform::take_command_line(words, &refusal)) return 0;
    const int status = refuse(refusal);
    reports::say_if_host_file(outermost_as_typed(words, true));
    return status;
}

// The reports set to watch the run of `words`.
void watch(Arguments words, reports::Watching watching) {
    watching.outermost = outermost_as_typed(words, false);
    reports::watch(std::move(watching));
}

// The program entered, the reports watching the listing of `words`.
[[noreturn]] void enter_watched(Arguments words, reports::Watching watching, platform::MainProc main_proc) {
    watch(words, std::move(watching));
    platform::enter(main_proc);
}

int start_program(Arguments words, reports::Watching watching, platform::MainProc main_proc) {
    if (const int refused = take_command_line(words)) return refused;
    enter_watched(words, std::move(watching), main_proc);
}

// The command line after --depfile FILE: a listing's, which no host option
// begins.
bool is_listing(Arguments words) { return !words.empty() && !joined(words).starts_with("--"); }

int show_what_is_read(Arguments after, std::string_view option, reports::Shown shown) {
    if (!one_obey_file_name(after)) return refuse_usage(std::string(option) + " takes one OBEY file name");
    platform::put_sink_as_home_terminal();
    reports::Watching watching;
    watching.shown = shown;
    return start_program(after, std::move(watching), FLATCMDS);
}

} // namespace

int run_listing(Arguments words) {
    if (const int refused = begin_run()) return refused;
    return start_program(words, {}, FLATCMDS);
}

int run_help(Arguments) {
    static char help[] = "-HELP";
    char* const words[] = {help};
    reports::Watching watching;
    watching.after_listing = help_part();
    return start_program(words, std::move(watching), FLATCMDS);
}

int run_version(Arguments) { return start_program({}, {}, show_version); }

int run_tree(Arguments after) { return show_what_is_read(after, "--tree", reports::Shown::kTree); }

int run_files(Arguments after) { return show_what_is_read(after, "--files", reports::Shown::kFiles); }

// No name at all is the listing's own wrong run parameters, which the
// listing says; an empty name (a comma alone) is checked as the listing
// would read it.
int run_check(Arguments after) {
    constexpr std::string_view kOption = "--check";
    if (!one_obey_file_name(after)) return refuse_usage(std::string(kOption) + " takes one OBEY file name");
    if (joined(after).empty()) return show_what_is_read(after, kOption, reports::Shown::kListing);
    if (const int refused = take_command_line(after)) return refused;
    watch(after, {});
    const std::vector<std::string_view> words = words_in(after);
    check::check_tree(words.empty() ? std::string_view() : words[0]);
}

// Refused before OUT is opened, with nothing made: the words, then OUT as
// the startup message names it, which must be a file that FILE is not.
int run_depfile(Arguments after) {
    if (after.empty() || std::string_view(after[0]).empty() || !is_listing(after.subspan(1)))
        return refuse_usage("--depfile takes a file name and then a listing's command line");
    const std::string file = after[0];
    const Arguments words = after.subspan(1);
    if (const int refused = take_command_line(words)) return refused;
    const platform::OutFile out = platform::out_file();
    if (out.kind != platform::OutKind::kFile) return refuse_usage("--depfile needs OUT to be a file");
    if (reports::is_out_file(file, out.path)) return refuse_usage("--depfile " + reports::escaped_path(file) + " is OUT");
    reports::Watching watching;
    watching.depfile = file;
    watching.out_path = out.path;
    enter_watched(words, std::move(watching), FLATCMDS);
}

} // namespace cli
