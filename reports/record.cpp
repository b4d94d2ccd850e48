// The record of the command files read. It costs nothing a line: it learns
// of a reader's lines only where the observer is told of an open, a close or
// a failed open.
#include "record.h"

#include <algorithm>

#include "reports/names_shown.h"

namespace reports {

void Record::opened(const platform::ReaderOpened& opened) {
    const auto at = static_cast<size_t>(opened.file_number);
    if (readers_.size() <= at) readers_.resize(at + 1);
    readers_[at] = {std::string(opened.path), std::string(opened.name)};
}

void Record::closed(const platform::ReaderClosed& closed) {
    const auto order = std::find_if(closed.open.begin(), closed.open.end(),
                                    [&](const platform::OpenReader& r) { return r.file_number == closed.file_number; });
    const auto at = static_cast<size_t>(order - closed.open.begin());
    // The line that cannot be read is the one after the lines read.
    if (closed.end == platform::ReaderEnd::kReadFailed &&
        keep_failed_read_or_open(closed.open.first(at + 1),
                                 name_as_shown(readers_[static_cast<size_t>(closed.file_number)].name), closed.error))
        ++fault_.places[at].line;
    if (closed.end == platform::ReaderEnd::kBeforeEnd) keep_open_readers(closed.open);
}

void Record::open_failed(const platform::OpenFailed& failed) {
    if (keep_failed_read_or_open(failed.open, failed_open_name(failed), failed.error)) fault_.path = failed.path;
}

// Keeps the open readers as they stand now, unless an earlier moment was
// kept.
bool Record::keep_open_readers(std::span<const platform::OpenReader> open) {
    if (fault_.taken) return false;
    fault_.taken = true;
    for (const platform::OpenReader& reader : open)
        fault_.places.push_back({path_as_shown(readers_[static_cast<size_t>(reader.file_number)].path), reader.lines});
    return true;
}

bool Record::keep_failed_read_or_open(std::span<const platform::OpenReader> open, std::string name, int16_t error) {
    if (!keep_open_readers(open)) return false;
    fault_.failed = std::move(name);
    fault_.error = error;
    return true;
}

} // namespace reports
