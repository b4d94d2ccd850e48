// One narrow way for the host's own rooms to watch a run. An observer set
// before the program starts is told of each command file opened for reading
// and closed, of each open for reading that failed, of the normal stop and of
// the abnormal one; never of a line read, nor of a BREAK. It may write at any
// of them. Without an observer nothing of this is kept.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// A reader open at the moment of an event and the lines that it has read.
struct OpenReader {
    int16_t file_number;
    int32_t lines;
};

struct ReaderOpened {
    int16_t file_number;
    std::string_view path; // the host file as the stand-in opened it
    std::string_view name; // as parsed and completed: \NODE.$VOL.SUBVOL.FILE
    // The readers that were open before it, first opened first.
    std::span<const OpenReader> open_before;
};

enum class ReaderEnd : uint8_t {
    kAtEnd,      // its last read found no further line
    kBeforeEnd,  // closed while lines were left
    kReadFailed, // after a read that failed: of the line after those read
};

struct ReaderClosed {
    int16_t file_number;
    int32_t lines; // the lines it read
    ReaderEnd end;
    int16_t error; // of the read that failed; 0 otherwise
    // Every reader open, this one among them, first opened first.
    std::span<const OpenReader> open;
};

struct OpenFailed {
    // As parsed and completed; or, for a name that does not parse, as it
    // was given, whole, even where the caller handed on only the part that
    // fits the room of a resolved name. Empty for an empty name.
    std::string_view name;
    bool parsed;
    // The host file that the name stands for, where it has one: the parts
    // that exist spelled as on the host, the rest in lower case.
    std::string_view path;
    int16_t error;
    std::span<const OpenReader> open; // first opened first
};

// Why a normal stop ends a run early: the program's early ends.
enum class StopReason : int16_t {
    kCallsItself,    // a file that would open a file already being read
    kTooManyFiles,   // more files chained than the program reads
    kFileError,      // a command file that cannot be opened or read
    kNameMissing,    // no OBEY file name in the run parameters
    kUnknownKeyWord, // a word after the name that is not FILECHAIN
};

struct Stop {
    int16_t completion_code;
    const StopReason* reason; // null for a stop told none
    std::string_view text;    // what the reason needs: a name, a word
};

// Functions rather than virtual ones: a run may have every descriptor in
// use, and a sanitizer's check of a dynamic type needs one.
struct RunObserver {
    void (*reader_opened)(const ReaderOpened& opened);
    void (*reader_closed)(const ReaderClosed& closed);
    void (*open_failed)(const OpenFailed& failed);
    // At a normal stop, after OUT has been handed to the host: the lines
    // that come before the stand-in's OUT-is-incomplete line, then those
    // after it, told the exit status that the stop has come to. Each is
    // true when a write of its own failed, which makes a success a failure.
    bool (*stopping)(const Stop& stop);
    bool (*stopped)(const Stop& stop, int status);
    // At the abnormal stop, after its lines, before the process ends.
    void (*stopped_abnormally)();
};

// Set by the host's code before the program starts, for this run; null:
// none.
void watch_run(const RunObserver* observer);
// Told by the program just before a normal stop that ends the run early:
// why, for the observer's Stop. Nothing is kept when none watches.
void tell_stop_reason(StopReason reason);

} // namespace platform
