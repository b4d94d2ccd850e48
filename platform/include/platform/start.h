// The stand-in's command interpreter, for the host's `main`: it makes the
// process safe to run, begins the run, builds the startup message from the
// command line and enters the program's main procedure.
#pragma once

#include <string>

#include "platform/command_line.h"

namespace platform {

using MainProc = void (*)();

// The first step of the process: each standard descriptor that the caller
// left closed is held by /dev/null (standard output read-only), and the
// signals are set as a run needs them.
void prepare_process();
// Begins a run: forgets what an earlier one in this process left and reads
// the settings. False, with the refusal's words, for a malformed setting;
// `refusal` may be null.
bool start_run(std::string* refusal);
// The startup message of a command line as read: false, with the refusal's
// words, for one that no command interpreter would start. Needs the run
// begun.
bool take_command_line(const CommandLine& line, std::string* refusal);
// Enters `main_proc`, which ends the process itself; a normal stop should it
// return.
[[noreturn]] void enter(MainProc main_proc);

} // namespace platform
