// Inside the stand-in: the startup message that the command interpreter
// builds from the host command line, and keeps for INITIALIZER.
#pragma once

#include <cstdint>
#include <string>

#include "platform/command_line.h"

namespace platform {

// The message built from a command line as read. Needs the run begun
// (platform::begin_run). False, with a line naming the fault, for a command
// line that is refused.
bool build_startup_message(const CommandLine& line, int16_t* message, int16_t* length, std::string* error);
// The same from the arguments that follow the program name.
bool build_startup_message(int argc, const char* const* argv, int16_t* message, int16_t* length, std::string* error);
// The same into the message that INITIALIZER hands the program.
bool keep_startup_message(const CommandLine& line, std::string* error);
// The OUT name of that message, in the internal form (12 words).
const int16_t* kept_out_name();

} // namespace platform
