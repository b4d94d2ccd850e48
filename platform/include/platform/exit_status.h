// The exit statuses of the process, in one list: the program's completion
// codes, which a normal stop exits with, and what the stand-in and the
// host's own rooms end with.
#pragma once

#include <cstdint>

namespace exit_status {

// A whole listing ("Read successful"), or the help asked for.
constexpr int16_t kCompleted = 0;
// A listing that stopped early ("Read aborted").
constexpr int16_t kStoppedShort = 1;
// Run parameters that were wrong ("OBEY File name missing", "Unknown key
// word used").
constexpr int16_t kUsageError = 2;
// The abnormal stop, a normal one after a lost write, a failed write of
// what a host option shows: as a listing that is not whole.
constexpr int16_t kFailure = kStoppedShort;
// A command line refused before the program starts: as wrong run
// parameters.
constexpr int16_t kRefused = kUsageError;
// A completion code is the exit status where the host can show it as one,
// up to this; a failure otherwise.
constexpr int16_t kHighestCompletionCode = 255;
// An end by a signal, as a shell shows it: this plus the signal's number.
constexpr int16_t kBySignal = 128;

} // namespace exit_status
