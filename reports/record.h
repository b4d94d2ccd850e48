// The record of the command files that a run reads, kept from what the
// stand-in's observer is told: each reader's host path and name, and the
// first moment at which the listing went wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/observer.h"
#include "reports/fault_lines.h"

namespace reports {

// The open readers as they stood when the listing first went wrong, first
// opened first, the last one where it stopped; and the open or read that
// failed, when one did.
struct Fault {
    bool taken = false;
    std::vector<Place> places;
    std::string failed; // the name of the file that could not be opened or read
    std::string path;   // the host file of a failed open, where its name has one
    int16_t error = 0;
};

class Record {
public:
    void opened(const platform::ReaderOpened& opened);
    void closed(const platform::ReaderClosed& closed);
    void open_failed(const platform::OpenFailed& failed);
    const Fault& fault() const { return fault_; }

private:
    struct Reader {
        std::string path; // as the stand-in opened it
        std::string name; // as parsed and completed
    };

    bool keep_open_readers(std::span<const platform::OpenReader> open);
    bool keep_failed_read_or_open(std::span<const platform::OpenReader> open, std::string name, int16_t error);

    std::vector<Reader> readers_; // by file number
    Fault fault_;
};

} // namespace reports
