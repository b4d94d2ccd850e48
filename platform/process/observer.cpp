// The run's observer: what it is told, and the open readers it sees, first
// opened first.
#include "process/observing.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>

namespace platform {

namespace {

// Borrowed: the observer must live until it is replaced or reset_observer drops it.
const RunObserver* observer = nullptr;
std::string unresolved;
std::optional<StopReason> stop_reason;

// The readers open now, in the order of their opening: at most a table.
struct OpenReaders {
    // Only the first `count` entries are filled. all() points into this array, so the struct must
    // outlive the span; a temporary lasts just long enough for the observer call it is passed to.
    std::array<OpenReader, kMaxFiles> readers;
    size_t count = 0;
    std::span<const OpenReader> all() const { return {readers.data(), count}; }
};

OpenReaders open_readers() {
    std::array<const OpenFile*, kMaxFiles> found;
    size_t count = 0;
    for (const OpenFile& f : all_files())
        if (f.kind == OpenFileKind::kEditReader) found[count++] = &f;
    // The table's order need not be the order of opening, so the pointers are sorted by `opened`.
    std::sort(found.begin(), found.begin() + count,
              [](const OpenFile* a, const OpenFile* b) { return a->opened < b->opened; });
    OpenReaders open;
    for (; open.count < count; ++open.count)
        open.readers[open.count] = {file_number_of(*found[open.count]), found[open.count]->lines};
    return open;
}

// The last error decides: end of file is kAtEnd, 0 is a close before the end, and another error is
// a failed read.
ReaderEnd end_of(const OpenFile& f) {
    if (f.last_error == file_error::kEndOfFile) return ReaderEnd::kAtEnd;
    return f.last_error == 0 ? ReaderEnd::kBeforeEnd : ReaderEnd::kReadFailed;
}

} // namespace

void watch_run(const RunObserver* watching) { observer = watching; }

bool observed() { return observer != nullptr; }

// The file must already be in the table as a reader: with none open, count - 1 would wrap. With
// two readers open before it, count is 3 and first(2) leaves it out.
void tell_reader_opened(const OpenFile& f, std::string_view path, std::string_view name) {
    if (observer == nullptr) return;
    const OpenReaders open = open_readers();
    // The new reader, opened last, is not among those open before it.
    observer->reader_opened({file_number_of(f), path, name, open.all().first(open.count - 1)});
}

void tell_reader_closed(const OpenFile& f) {
    if (observer == nullptr) return;
    const ReaderEnd end = end_of(f);
    // End of file is told through `end`, not as an error number.
    const int16_t error = end == ReaderEnd::kReadFailed ? f.last_error : 0;
    observer->reader_closed({file_number_of(f), f.lines, end, error, open_readers().all()});
}

void keep_unresolved(std::string_view given) {
    if (observer != nullptr) unresolved = given;
}

// If "LISTFILE" was kept and "LIST" is given, the observer gets "LISTFILE". An empty text, or one
// that does not begin the kept name, is passed as given.
void tell_open_failed_unparsed(std::string_view given, int16_t error) {
    if (observer == nullptr) return;
    const std::string_view whole = !given.empty() && unresolved.starts_with(given) ? unresolved : given;
    observer->open_failed({whole, false, {}, error, open_readers().all()});
}

void tell_open_failed(std::string_view name, std::string_view path, int16_t error) {
    if (observer != nullptr) observer->open_failed({name, true, path, error, open_readers().all()});
}

// A reason told before watch_run is dropped, not held for a later observer.
void tell_stop_reason(StopReason reason) {
    if (observer != nullptr) stop_reason = reason;
}

const StopReason* told_stop_reason() { return stop_reason ? &*stop_reason : nullptr; }

// True makes PROCESS_STOP_ turn a completed status into a failure; without an observer the status
// stays.
bool tell_stopping(const Stop& stop) { return observer != nullptr && observer->stopping(stop); }

bool tell_stopped(const Stop& stop, int status) { return observer != nullptr && observer->stopped(stop, status); }

void tell_stopped_abnormally() {
    if (observer != nullptr) observer->stopped_abnormally();
}

void reset_observer() {
    observer = nullptr;
    unresolved.clear();
    stop_reason.reset();
}

} // namespace platform
