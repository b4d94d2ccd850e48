// Inside the stand-in: the exit statuses that it gives the process. Nothing
// outside platform/ includes this file.
#pragma once

namespace platform {

constexpr int kExitSuccess = 0;
// The abnormal stop, a normal one after a lost write, a failed write of the
// completions.
constexpr int kExitFailure = 1;
// A command line that the stand-in refuses before the program starts.
constexpr int kExitRefused = 2;
// A normal stop's completion code is its exit status where the host can show
// it as one, up to this; a failure otherwise.
constexpr int kHighestExitStatus = 255;
// An end by a signal, as a shell shows it: this plus the signal's number.
constexpr int kExitBySignal = 128;

} // namespace platform
