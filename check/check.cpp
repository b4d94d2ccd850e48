// The check of a whole tree: the files opened, read and closed as the
// listing's chain reader does, over a FILESTACK of its own, with the chain
// reader's recognition of an OBEY command, its naming of an entry and its
// loop test; where the listing would stop, the fault is shown and the check
// goes on. Nothing is kept a line.
#include "check/check.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "chain/chain.h"
#include "platform/exit_status.h"
#include "platform/guardian.h"
#include "platform/observer.h"
#include "platform/standard_output.h"
#include "platform/start.h"
#include "reports/fault_lines.h"
#include "reports/names_shown.h"
#include "reports/reports.h"

namespace check {

namespace {

// What the run's observer tells the check of its readers: each one's host
// path and name, by file number, and the name of the last open that failed.
struct Readers {
    struct Reader {
        std::string path;
        std::string name;
    };
    std::vector<Reader> by_number;
    std::string failed;
};

class Check {
public:
    void reader_opened(const platform::ReaderOpened& opened) {
        const auto at = static_cast<size_t>(opened.file_number);
        if (readers_.by_number.size() <= at) readers_.by_number.resize(at + 1);
        readers_.by_number[at] = {std::string(opened.path), std::string(opened.name)};
    }

    void open_failed(const platform::OpenFailed& failed) { readers_.failed = reports::failed_open_name(failed); }

    // The tree of the outermost name, upshifted as the program sees it.
    int16_t check(std::string name) {
        int16_t length = 0;
        STRING_UPSHIFT_(name.data(), static_cast<int16_t>(name.size()), name.data(), static_cast<int16_t>(name.size()),
                        &length);
        stack_.CAPACITY = kMaxChainedFiles;
        stack_.LEVEL = 0;
        chain::name_entry(&stack_.ENTRIES[0], name.data(), length);
        if (opened(0)) read_file(0);
        return faulty_ ? exit_status::kStoppedShort : exit_status::kCompleted;
    }

private:
    // The place of line `line` of the file at `level`.
    reports::Place place_at(int16_t level, int32_t line) const {
        const int16_t file_number = stack_.ENTRIES[level].FNUM;
        return {reports::path_as_shown(readers_.by_number[static_cast<size_t>(file_number)].path), line};
    }

    // A fault at the line of the file at `level` that was read last (the
    // OBEY command), or at the one after it; at no place for level -1. Shown
    // once however often it is met.
    void fault(int16_t level, int32_t line, std::string_view words) {
        faulty_ = true;
        std::string shown;
        if (level < 0) {
            shown = reports::line_at(nullptr, words);
        } else {
            const reports::Place place = place_at(level, line);
            shown = reports::line_at(&place, words);
        }
        if (shown_.insert(shown).second) platform::show_line(shown);
    }

    // Opens the file of the entry at `level`: false, the fault shown at the
    // OBEY command that names it, when it cannot be opened.
    bool opened(int16_t level) {
        STACKENTRY& entry = stack_.ENTRIES[level];
        const int16_t error = OPENEDIT_(entry.NAME, entry.NAMELEN, &entry.FNUM, nullptr);
        if (error == 0) return true;
        entry.FNUM = -1;
        const int16_t above = static_cast<int16_t>(level - 1);
        fault(above, above < 0 ? 0 : lines_[above], reports::file_error_words(readers_.failed, error));
        return false;
    }

    // Reads the open file at `level` to its end, or to a line that cannot
    // be read, and closes it; each OBEY command in it is followed.
    void read_file(int16_t level) {
        STACKENTRY& entry = stack_.ENTRIES[level];
        int32_t& lines = lines_[level];
        lines = 0;
        for (;;) {
            int16_t length = 0;
            const int16_t error = READEDIT(entry.FNUM, nullptr, line_, kLineBytes - 1, &length);
            if (error == file_error::kEndOfFile) break;
            if (error != 0) {
                const std::string& name = readers_.by_number[static_cast<size_t>(entry.FNUM)].name;
                fault(level, lines + 1, reports::file_error_words(reports::name_as_shown(name), error));
                break;
            }
            ++lines;
            line_[length] = 0;
            if (char* after_word = chain::obey_command(line_)) obey(level, after_word);
        }
        CLOSEEDIT(entry.FNUM);
        entry.FNUM = -1;
    }

    // The OBEY command at the last line read of the file at `level`: the
    // depth test, then the loop test, as the chain reader makes them, and
    // the file it names read when both pass.
    void obey(int16_t level, char* after_word) {
        if (level + 1 >= stack_.CAPACITY) {
            fault(level, lines_[level], reports::too_many_files_words());
            return;
        }
        const auto next = static_cast<int16_t>(level + 1);
        int16_t name_length = 0;
        const char* name = chain::next_word(after_word, &name_length);
        chain::name_entry(&stack_.ENTRIES[next], name, name_length);
        stack_.LEVEL = next;
        const int16_t earlier = chain::opened_twice(&stack_);
        if (earlier != -1) {
            const STACKENTRY& looping = stack_.ENTRIES[earlier];
            const std::string_view looping_name(looping.NAME, static_cast<size_t>(looping.NAMELEN));
            fault(level, lines_[level], reports::calls_itself_words(reports::name_as_shown(looping_name)));
        } else if (opened(next)) {
            read_file(next);
        }
        stack_.LEVEL = level;
    }

    FILESTACK stack_{};
    int32_t lines_[kMaxChainedFiles] = {};
    char line_[kLineBytes] = {};
    Readers readers_;
    std::unordered_set<std::string> shown_;
    bool faulty_ = false;
};

Check this_check;
std::string outermost;
const platform::RunObserver* reports_observer = nullptr;

constexpr platform::RunObserver kObserver = {
    [](const platform::ReaderOpened& opened) {
        this_check.reader_opened(opened);
        reports_observer->reader_opened(opened);
    },
    [](const platform::ReaderClosed& closed) { reports_observer->reader_closed(closed); },
    [](const platform::OpenFailed& failed) {
        this_check.open_failed(failed);
        reports_observer->open_failed(failed);
    },
    [](const platform::Stop& stop) { return reports_observer->stopping(stop); },
    [](const platform::Stop& stop, int status) { return reports_observer->stopped(stop, status); },
    [] { reports_observer->stopped_abnormally(); },
};

void check_outermost() {
    const int16_t status = this_check.check(outermost);
    PROCESS_STOP_(nullptr, nullptr, 0, &status);
}

} // namespace

void check_tree(std::string_view name) {
    outermost = name;
    reports_observer = &reports::observer();
    platform::watch_run(&kObserver);
    platform::enter(check_outermost);
}

} // namespace check
