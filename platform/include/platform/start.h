// The stand-in's command interpreter: it begins the run, builds the startup
// message from the host command line and starts the program's main procedure.
#pragma once

namespace platform {

using MainProc = void (*)();

// Holds each standard descriptor that the caller left closed by /dev/null
// (standard output read-only), then begins the run, reads the command line,
// refuses what no command interpreter would start (one line on standard
// error, exit status 2), and enters `main_proc`, which ends the process
// itself; `--help` alone is the parameter text -HELP. `--version` alone
// enters `version_proc` instead, which plays the platform's version tools.
// `--tree NAME` and `--files NAME` enter `main_proc` with a sink as the home
// terminal, standard output showing what the listing read.
[[noreturn]] void start(int argc, char** argv, MainProc main_proc, MainProc version_proc);

} // namespace platform
