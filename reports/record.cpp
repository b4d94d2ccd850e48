// The record of the command files read: the open readers in the order of
// their opening, each with its host path and its name, and the first moment
// at which the listing went wrong. It costs nothing a line: a reader's lines
// are the count that its entry keeps anyway. --tree writes a line as each
// file opens, --files a path the first time it opens.
#include "reports/record.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <span>
#include <unordered_set>

#include "files/block_writing.h"
#include "errors/errors.h"
#include "platform/guardian.h"
#include "names/settings.h"
#include "process/process.h"

namespace platform {

namespace {

// The exit statuses that the stop's text explains.
constexpr int kStoppedShort = 1;
constexpr int kWrongParameters = 2;
constexpr int16_t kTreeIndent = 2;
// What standard output shows goes to the host in blocks of about this size.
constexpr size_t kShownBlockBytes = 64 * 1024;

// Kept as it is at the open and shown only when the listing stops: an open
// costs no more than the copies (some 3 instructions a listed line else).
struct Reader {
    std::string path; // as the stand-in opened it
    Name name;
};

// A line of a command file, from 1.
struct Place {
    std::string path;
    int32_t line = 0;
};

// The open readers as they stood when the listing first went wrong, first
// opened first, the last one where it stopped; and the open or read that
// failed, when one did.
struct Stop {
    bool taken = false;
    std::array<Place, kMaxFiles> places;
    int16_t count = 0;
    std::string failed; // the name of the file that could not be opened or read
    int16_t error = 0;
};

Shown what_is_shown = Shown::kListing;
std::array<Reader, kMaxFiles> readers; // by file number
std::array<int16_t, kMaxFiles> open_readers; // file numbers, first opened first
int16_t open_count = 0;
std::string unresolved;
Stop stop;
std::unordered_set<std::string> listed; // the paths that --files wrote
std::string shown_lines; // of standard output, not yet handed to the host
int shown_lost = 0;      // errno of the hand-over of them that failed

// Made absolute from the current directory and cleaned by its words, then
// relative to it when the file lies below it.
std::string path_as_shown(const std::string& path) {
    const std::string& cwd = settings().cwd;
    const std::string absolute = absolute_path(path, cwd);
    const std::string below = cwd == "/" ? cwd : cwd + "/";
    return absolute.starts_with(below) ? absolute.substr(below.size()) : absolute;
}

// Without the local node, as the chain report shows names.
std::string name_as_shown(Name name) {
    if (name.node == settings().node) name.node.clear();
    return external_form(name);
}

int32_t lines_read(int16_t file_number) { return open_file(file_number)->lines; }

int16_t hand_over_shown() {
    if (shown_lost == 0 && !shown_lines.empty())
        shown_lost = write_all(STDOUT_FILENO, shown_lines.data(), shown_lines.size());
    shown_lines.clear();
    return shown_lost == 0 ? 0 : error_of(shown_lost);
}

void put_shown_line(const std::string& line) {
    shown_lines += line;
    shown_lines += '\n';
    if (shown_lines.size() >= kShownBlockBytes) hand_over_shown();
}

// One line of --tree: the file's name indented by its level, and for a
// nested file the line of its OBEY command in the file above it.
void put_tree_line(const Name& name) {
    std::string line(static_cast<size_t>(kTreeIndent * open_count), ' ');
    line += name_as_shown(name);
    if (open_count > 0) line += "  line " + std::to_string(lines_read(open_readers[open_count - 1]));
    put_shown_line(line);
}

// --files: the path, the first time that it opens.
void put_path(const std::string& path) {
    const std::string shown = path_as_shown(path);
    if (listed.insert(shown).second) put_shown_line(shown);
}

// Keeps the first `count` open readers as they stand now, unless an earlier
// moment was kept.
bool keep_open_readers(int16_t count) {
    if (stop.taken) return false;
    stop.taken = true;
    stop.count = count;
    for (int16_t k = 0; k < count; ++k) {
        const int16_t file_number = open_readers[k];
        stop.places[k] = {path_as_shown(readers[file_number].path), lines_read(file_number)};
    }
    return true;
}

bool keep_failure(int16_t count, std::string name, int16_t error) {
    if (!keep_open_readers(count)) return false;
    stop.failed = std::move(name);
    stop.error = error;
    return true;
}

int16_t order_of(const OpenFile& f) {
    const int16_t file_number = file_number_of(f);
    return static_cast<int16_t>(std::find(open_readers.begin(), open_readers.begin() + open_count, file_number) -
                                open_readers.begin());
}

// What went wrong, the words of the first line: the failed open or read that
// the record holds, when the stop's text stands for one, else the text.
std::string what_went_wrong(std::string_view why) {
    if (why == kStopFileError && stop.error != 0) return stop.failed + ": " + error_text(stop.error);
    return std::string(why);
}

std::string place_of(const Place& place) { return place.path + ":" + std::to_string(place.line) + ": "; }

// The place of the fault and what went wrong, then each OBEY command that
// led there, from the inside out.
void say_where(const std::string& words) {
    if (stop.count == 0) {
        say_on_stderr("flatcmds: " + words);
        return;
    }
    say_on_stderr("flatcmds: " + place_of(stop.places[stop.count - 1]) + words);
    for (int16_t k = static_cast<int16_t>(stop.count - 2); k >= 0; --k)
        say_on_stderr("flatcmds: " + place_of(stop.places[k]) + "obeyed from here");
}

// The tree's last line, one level below the file in which the listing
// stopped; at the left margin when the outermost file did not open.
void end_tree(const std::string& words) {
    if (stop.count == 0) {
        put_shown_line(words);
        return;
    }
    put_shown_line(std::string(static_cast<size_t>(kTreeIndent * stop.count), ' ') + "line " +
                   std::to_string(stop.places[stop.count - 1].line) + ": " + words);
}

// The listing shows its closing message there: nothing more is said.
bool out_is_terminal() {
    const std::span<OpenFile> files = all_files();
    return std::any_of(files.begin(), files.end(), [](const OpenFile& f) { return f.kind == SlotUse::kTerminal; });
}

} // namespace

void reset_record() {
    what_is_shown = Shown::kListing;
    open_count = 0;
    unresolved.clear();
    stop = Stop{};
    listed.clear();
    shown_lines.clear();
    shown_lost = 0;
}

void show(Shown shown) { what_is_shown = shown; }

bool home_terminal_is_sink() { return what_is_shown != Shown::kListing; }

void note_unresolved(std::string_view given) { unresolved = given; }

void note_reader_opened(const OpenFile& f, const std::string& path, const Name& name) {
    const int16_t file_number = file_number_of(f);
    Reader& reader = readers[file_number];
    reader.path = path;
    reader.name = name;
    if (what_is_shown == Shown::kTree) put_tree_line(name);
    if (what_is_shown == Shown::kFiles) put_path(path);
    open_readers[open_count++] = file_number;
}

void note_open_failed(std::string_view given, int16_t error) {
    const std::string name = given.empty()                 ? "(empty name)"
                             : unresolved.starts_with(given) ? unresolved
                                                             : std::string(given);
    keep_failure(open_count, name, error);
}

void note_open_failed(const Name& name, int16_t error) { keep_failure(open_count, name_as_shown(name), error); }

// Once a file, but reached from CLOSEEDIT inside the flattened listing loop:
// out of line there (inlined: plain 253.6 instructions a listed line instead
// of 229.4, FILECHAIN 681.8 instead of 653.0).
[[gnu::noinline]] void note_reader_closed(const OpenFile& f) {
    const int16_t at = order_of(f);
    const int16_t error = f.last_error;
    // The line that cannot be read is the one after the lines read.
    if (error != 0 && error != file_error::kEndOfFile &&
        keep_failure(static_cast<int16_t>(at + 1), name_as_shown(readers[file_number_of(f)].name), error))
        ++stop.places[at].line;
    if (error == 0) keep_open_readers(open_count);
    std::copy(open_readers.begin() + at + 1, open_readers.begin() + open_count, open_readers.begin() + at);
    --open_count;
}

int16_t tell_why_stopped(int status, std::string_view why) {
    const std::string words = what_went_wrong(why);
    const bool stopped_short = status == kStoppedShort && !why.empty();
    // --tree's last line shows the words: standard error does not repeat them.
    const bool in_tree = what_is_shown == Shown::kTree;
    if (stopped_short && in_tree) end_tree(words);
    const int16_t error = hand_over_shown();
    if (why.empty() || out_is_terminal()) return error;
    if (status == kWrongParameters) {
        say_on_stderr("flatcmds: " + words);
        say_on_stderr("Try 'flatcmds --help' for more information.");
    } else if (stopped_short && !in_tree) {
        say_where(words);
    }
    return error;
}

} // namespace platform
