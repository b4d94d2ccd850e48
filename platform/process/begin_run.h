// Inside the stand-in: the start of a run.
#pragma once

#include <string>

namespace platform {

// The one step before any other use of the stand-in: forgets whatever an
// earlier run in this process left (open files, a BREAK, a lost write, the
// directories listed, an observer's switches) and reads the settings. False,
// with the line that names the variable, for a malformed one.
bool begin_run(std::string* error);

} // namespace platform
