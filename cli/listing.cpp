// The runs of the program: the startup message built from the command line,
// the reports set to watch, and the program entered.
#include "listing.h"

#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "platform/errors.h"
#include "platform/exit_status.h"
#include "platform/facts.h"
#include "platform/home_terminal_sink.h"
#include "platform/standard_error.h"
#include "platform/start.h"
#include "platform/standard_output.h"
#include "refusals.h"
#include "reports/depfile.h"
#include "reports/escaping.h"
#include "reports/host_file.h"
#include "reports/output_file.h"
#include "reports/reports.h"
#include "reports/typing_hints.h"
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

// --tree, --files and --check take one OBEY file name: no run-option list, no help
// option and no further word.
bool one_obey_file_name(Arguments after) {
    const std::vector<std::string_view> words = words_in(after);
    return words.empty() || (words.size() == 1 && !words[0].starts_with('/') && !reports::is_help_option(words[0]));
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

// The OUT name of a run-option list as typed: the word after OUT, up to the
// list's closing / or the end; empty without one.
std::string out_name_as_typed(Arguments words) {
    const std::string text = joined(words);
    if (!text.starts_with('/')) return {};
    const std::string list = text.substr(1, text.find('/', 1) - 1);
    const size_t option = list.find_first_not_of(' ');
    const size_t blank = list.find(' ', option);
    const size_t name = list.find_first_not_of(' ', blank);
    if (name == std::string::npos || blank - option != 3 || strncasecmp(list.c_str() + option, "OUT", 3) != 0) return {};
    return list.substr(name, list.find(' ', name) - name);
}

// The startup message of `words`: 0, or the stand-in's refusal's status,
// after its line the host-file line of a path that it took for a run-option
// list, and the lost-$VOL line of its OUT name.
int take_command_line(Arguments words) {
    std::string refusal;
    if (platform::take_command_line(words, &refusal)) return 0;
    const int status = refuse(refusal);
    reports::say_if_host_file(outermost_as_typed(words, true));
    reports::say_if_volume_lost(out_name_as_typed(words));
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

// The command line after --output FILE or --depfile FILE: a listing's,
// which no host option begins.
bool is_listing(Arguments words) { return !words.empty() && !joined(words).starts_with("--"); }

int show_what_is_read(Arguments after, std::string_view option, reports::Shown shown) {
    if (!one_obey_file_name(after)) return refuse_usage(std::string(option) + " takes one OBEY file name");
    platform::put_sink_as_home_terminal();
    reports::Watching watching;
    watching.shown = shown;
    return start_program(after, std::move(watching), FLATCMDS);
}

// The files that a build asks for: --output's and --depfile's; empty:
// not asked.
struct BuildFiles {
    std::string output;
    std::string depfile;
};

constexpr std::string_view kOutput = "--output";
constexpr std::string_view kDepfile = "--depfile";

// Takes `option`'s FILE, and the other option's after it, from the front of
// `words`, which then hold the listing's command line: false where the words
// of the last option taken are wrong, which `option` then names.
bool take_build_files(std::string_view& option, Arguments& words, BuildFiles& files) {
    for (;;) {
        if (words.empty() || std::string_view(words[0]).empty() || std::string_view(words[0]).starts_with("--"))
            return false;
        (option == kOutput ? files.output : files.depfile) = words[0];
        words = words.subspan(1);
        const std::string_view other = option == kOutput ? kDepfile : kOutput;
        const bool other_taken = !(other == kOutput ? files.output : files.depfile).empty();
        if (words.empty() || words[0] != other || other_taken) return is_listing(words);
        option = other;
        words = words.subspan(1);
    }
}

// --output's FILE as OUT, judged before it is opened: one that exists and
// is no regular file cannot be a depfile's target.
platform::OutFile output_as_out(const std::string& file) {
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return {platform::OutKind::kDevice, {}};
    return {platform::OutKind::kFile, file};
}

// The depfile's refusals: OUT, or --output's FILE, must be a file that FILE
// is not. OUT's host file into `out_path`.
int refuse_depfile(const BuildFiles& files, std::string& out_path) {
    if (files.depfile.empty()) return 0;
    const platform::OutFile out = files.output.empty() ? platform::out_file() : output_as_out(files.output);
    out_path = out.path;
    if (out.kind != platform::OutKind::kFile) return refuse_usage("--depfile needs OUT to be a file");
    if (reports::is_out_file(files.depfile, out.path))
        return refuse_usage("--depfile " + reports::escaped_path(files.depfile) + " is OUT");
    return 0;
}

// A listing for a build, `option` first: refused before OUT is opened, with
// nothing made (the words, the stand-in's refusals, /OUT beside --output,
// the depfile's); then --output's new file, which may fail.
int run_for_build(std::string_view option, Arguments after) {
    BuildFiles files;
    if (!take_build_files(option, after, files))
        return refuse_usage(std::string(option) + " takes a file name and then a listing's command line");
    if (const int refused = take_command_line(after)) return refused;
    if (!files.output.empty() && joined(after).starts_with('/')) return refuse_usage("--output and /OUT both name OUT");
    reports::Watching watching;
    if (const int refused = refuse_depfile(files, watching.out_path)) return refused;
    if (!files.output.empty())
        if (const int failure = reports::begin_output(files.output)) {
            platform::say_own_line("--output " + reports::escaped_path(files.output) + ": " +
                                   platform::error_text(platform::error_of(failure)));
            return exit_status::kFailure;
        }
    watching.depfile = files.depfile;
    watching.output = files.output;
    enter_watched(after, std::move(watching), FLATCMDS);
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

// This program's version first, as GNU tools begin theirs, handed to
// standard output before OUT is opened; then what the version entry writes.
int run_version(Arguments) {
    platform::show_line("flatcmds " FLATCMDS_VERSION);
    platform::hand_shown_over();
    return start_program({}, {}, show_version);
}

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

int run_output(Arguments after) { return run_for_build(kOutput, after); }

int run_depfile(Arguments after) { return run_for_build(kDepfile, after); }

} // namespace cli
