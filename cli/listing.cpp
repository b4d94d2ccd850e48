// The runs of the program: the startup message built from the command line,
// the reports set to watch, and the program entered.
#include "listing.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "check/check.h"
#include "platform/errors.h"
#include "platform/exit_status.h"
#include "platform/facts.h"
#include "platform/home_terminal_sink.h"
#include "platform/standard_error.h"
#include "platform/standard_output.h"
#include "platform/start.h"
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

using platform::CommandLine;

// The command line `words` as the stand-in reads it.
CommandLine read(Arguments words) {
    const char* const* const first = words.data();
    return platform::read_command_line({first, words.size()});
}

// --tree, --files and --check take one OBEY file name: no run-option list, no help
// option and no further word.
bool one_obey_file_name(const CommandLine& line) {
    return line.words.empty() ||
           (line.words.size() == 1 && !line.words[0].starts_with('/') && !reports::is_help_option(line.words[0]));
}

// The OUT name of a run-option list as typed, up to a blank.
std::string_view out_name_as_typed(const CommandLine& line) {
    return std::string_view(line.out_name).substr(0, line.out_name.find(' '));
}

// The startup message of `line`: 0, or the stand-in's refusal's status,
// after its line the host-file line of a path that it took for a run-option
// list (the first word typed), and the lost-$VOL line of its OUT name.
int take_command_line(const CommandLine& line) {
    std::string refusal;
    if (platform::take_command_line(line, &refusal)) return 0;
    const int status = refuse(refusal);
    reports::say_if_host_file(line.words.empty() ? std::string() : line.words[0]);
    reports::say_if_volume_lost(out_name_as_typed(line));
    return status;
}

// The reports set to watch the run of `line`.
void watch(const CommandLine& line, reports::Watching watching) {
    watching.outermost = line.outermost;
    reports::watch(std::move(watching));
}

// The program entered, the reports watching the listing of `line`.
[[noreturn]] void enter_watched(const CommandLine& line, reports::Watching watching, platform::MainProc main_proc) {
    watch(line, std::move(watching));
    platform::enter(main_proc);
}

int start_program(const CommandLine& line, reports::Watching watching, platform::MainProc main_proc) {
    if (const int refused = take_command_line(line)) return refused;
    enter_watched(line, std::move(watching), main_proc);
}

// The command line after --output FILE or --depfile FILE: a listing's,
// which no host option begins.
bool is_listing(Arguments words, const CommandLine& line) { return !words.empty() && !line.typed.starts_with("--"); }

int show_what_is_read(const CommandLine& line, std::string_view option, reports::Shown shown) {
    if (!one_obey_file_name(line)) return refuse_usage(std::string(option) + " takes one OBEY file name");
    platform::put_sink_as_home_terminal();
    reports::Watching watching;
    watching.shown = shown;
    return start_program(line, std::move(watching), FLATCMDS);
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
// of the last option taken are wrong, which `option` then names; the words
// left are judged as a listing's after that.
bool take_build_files(std::string_view& option, Arguments& words, BuildFiles& files) {
    for (;;) {
        if (words.empty() || std::string_view(words[0]).empty() || std::string_view(words[0]).starts_with("--"))
            return false;
        (option == kOutput ? files.output : files.depfile) = words[0];
        words = words.subspan(1);
        const std::string_view other = option == kOutput ? kDepfile : kOutput;
        const bool other_taken = !(other == kOutput ? files.output : files.depfile).empty();
        if (words.empty() || words[0] != other || other_taken) return true;
        option = other;
        words = words.subspan(1);
    }
}

// --output's FILE as OUT, judged before it is opened: one that exists and
// is no regular file cannot be a depfile's target.
platform::OutFile output_as_out(const std::string& file) {
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return {platform::OutKind::kDevice, {}};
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
    const bool taken = take_build_files(option, after, files);
    const CommandLine line = read(after);
    if (!taken || !is_listing(after, line))
        return refuse_usage(std::string(option) + " takes a file name and then a listing's command line");
    if (const int refused = take_command_line(line)) return refused;
    if (!files.output.empty() && line.has_run_options) return refuse_usage("--output and /OUT both name OUT");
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
    enter_watched(line, std::move(watching), FLATCMDS);
}

} // namespace

int run_listing(Arguments words) {
    if (const int refused = begin_run()) return refused;
    return start_program(read(words), {}, FLATCMDS);
}

int run_help(Arguments) {
    static char help[] = "-HELP";
    char* const words[] = {help};
    reports::Watching watching;
    watching.after_listing = help_part();
    return start_program(read(words), std::move(watching), FLATCMDS);
}

// This program's version first, as GNU tools begin theirs, handed to
// standard output before OUT is opened; then what the version entry writes.
int run_version(Arguments) {
    platform::show_line("flatcmds " FLATCMDS_VERSION);
    platform::hand_shown_over();
    return start_program(read({}), {}, show_version);
}

int run_tree(Arguments after) { return show_what_is_read(read(after), "--tree", reports::Shown::kTree); }

int run_files(Arguments after) { return show_what_is_read(read(after), "--files", reports::Shown::kFiles); }

// No name at all is the listing's own wrong run parameters, which the
// listing says; an empty name (a comma alone) is checked as the listing
// would read it.
int run_check(Arguments after) {
    constexpr std::string_view kOption = "--check";
    const CommandLine line = read(after);
    if (!one_obey_file_name(line)) return refuse_usage(std::string(kOption) + " takes one OBEY file name");
    if (line.typed.empty()) return show_what_is_read(line, kOption, reports::Shown::kListing);
    if (const int refused = take_command_line(line)) return refused;
    watch(line, {});
    check::check_tree(line.outermost);
}

int run_output(Arguments after) { return run_for_build(kOutput, after); }

int run_depfile(Arguments after) { return run_for_build(kDepfile, after); }

} // namespace cli
