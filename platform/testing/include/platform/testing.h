// What the tests, the fuzz targets and the bench ask of the stand-in besides
// the Guardian procedures. The product never links this.
#pragma once

#include <cstdint>
#include <string>

namespace platform::testing {

// A new run in this process: forgets what an earlier one left (open files,
// a BREAK, a lost write, the directories listed) and reads the settings
// again. False, with the line that names the variable, for a malformed one.
bool begin_run(std::string* error);

// The startup message that a command line gives; the run begun first.
bool build_startup_message(int argc, const char* const* argv, int16_t* message, int16_t* length, std::string* error);

} // namespace platform::testing
