// The reports' observer of a run: the record kept as files open and close,
// --tree and --files written as they open, the lines of the stop, the
// depfile and --output's end.
#include "reports/reports.h"

#include <string>

#include "default_subvolume.h"
#include "paths_read.h"
#include "platform/errors.h"
#include "platform/exit_status.h"
#include "platform/facts.h"
#include "platform/standard_error.h"
#include "platform/standard_output.h"
#include "record.h"
#include "reports/depfile.h"
#include "reports/fault_lines.h"
#include "reports/host_file.h"
#include "reports/names_shown.h"
#include "reports/output_file.h"
#include "reports/typing_hints.h"
#include "stop_lines.h"
#include "tree_lines.h"

namespace reports {

namespace {

// Lines, each with its LF, as lines of standard output.
void show_lines(std::string_view lines) {
    for (size_t at = 0, lf; (lf = lines.find('\n', at)) != std::string_view::npos; at = lf + 1)
        platform::show_line(lines.substr(at, lf - at));
}

// What the reports keep of a run.
class Reports {
public:
    explicit Reports(Watching watching) : watching_(std::move(watching)) {}

    void reader_opened(const platform::ReaderOpened& opened) {
        record_.opened(opened);
        if (watching_.shown == Shown::kTree) platform::show_line(tree_line(opened));
        const bool files = watching_.shown == Shown::kFiles;
        if (!files && watching_.depfile.empty() && watching_.output.empty()) return;
        const std::string shown = path_as_shown(opened.path);
        if (read_.add(shown) && files) platform::show_line(shown);
    }

    void reader_closed(const platform::ReaderClosed& closed) { record_.closed(closed); }

    void open_failed(const platform::OpenFailed& failed) { record_.open_failed(failed); }

    bool stopping(const platform::Stop& stop);

    // The depfile, --output's end, then the hints in their order, last of a
    // stop's lines, in every mode and whatever OUT is.
    bool stopped(int status) {
        bool failed =
            !watching_.depfile.empty() && !write_depfile(watching_.depfile, depfile_target(), prerequisites());
        if (!watching_.output.empty())
            failed = end_output(watching_.output, failed ? exit_status::kFailure : status, read_.paths()) || failed;
        say_if_host_file(watching_.outermost);
        say_if_volume_lost(watching_.outermost);
        say_if_one_dash(watching_.outermost);
        if (!say_if_root_has_no_g(record_.fault())) say_if_defaults_fell_back(watching_.outermost, record_.fault());
        return failed;
    }

private:
    // With --output its FILE as typed, as the rule names its target.
    std::string depfile_target() const {
        return watching_.output.empty() ? target_of(watching_.out_path) : watching_.output;
    }

    // The files read, and where the listing stopped because a command file
    // does not exist, that file too: a build lists again once it is made.
    const std::vector<std::string>& prerequisites() {
        const Fault& fault = record_.fault();
        const bool missing = fault.error == file_error::kNoSuchFile || fault.error == file_error::kNoSuchDevice ||
                             fault.error == file_error::kNoSuchNode;
        if (missing && !fault.path.empty()) read_.add(path_as_shown(fault.path));
        return read_.paths();
    }

    Watching watching_;
    Record record_;
    PathsRead read_; // as shown, for --files and the depfile
};

// The lines of place on standard error, or under --tree the tree's last
// line instead, after what standard output shows is handed to the host.
// They are written whatever OUT is: while OUT is a terminal they follow the
// listing's closing message there, and an editor's compile command, which
// runs the listing on a terminal of its own, still finds the places.
bool Reports::stopping(const platform::Stop& stop) {
    const std::string words = stop.reason != nullptr ? what_went_wrong(stop, record_.fault()) : "";
    const bool stopped_short = stop.completion_code == exit_status::kStoppedShort && stop.reason != nullptr;
    const bool in_tree = watching_.shown == Shown::kTree;
    if (stopped_short && in_tree) platform::show_line(tree_end_line(record_.fault().places, words));
    show_lines(watching_.after_listing);
    const int16_t error = platform::hand_shown_over();
    if (stop.reason != nullptr) {
        if (stop.completion_code == exit_status::kUsageError)
            say_wrong_parameters(words);
        else if (stopped_short && !in_tree)
            say_where(words, record_.fault());
    }
    if (error != 0) platform::say_own_line("standard output: " + platform::error_text(error));
    return error != 0;
}

Reports this_run{{}};

constexpr platform::RunObserver kObserver = {
    [](const platform::ReaderOpened& opened) { this_run.reader_opened(opened); },
    [](const platform::ReaderClosed& closed) { this_run.reader_closed(closed); },
    [](const platform::OpenFailed& failed) { this_run.open_failed(failed); },
    [](const platform::Stop& stop) { return this_run.stopping(stop); },
    [](const platform::Stop&, int status) { return this_run.stopped(status); },
    [] { abandon_output(); },
};

} // namespace

void watch(Watching watching) {
    this_run = Reports(std::move(watching));
    platform::watch_run(&kObserver);
}

const platform::RunObserver& observer() { return kObserver; }

} // namespace reports
