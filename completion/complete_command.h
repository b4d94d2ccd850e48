// The stand-in's command line for the shell's completion:
// `flatcmds --complete WORD`.
#pragma once

namespace platform {

// The words after --complete: prints the completions of the one word (none
// when a setting is malformed) and exits 0, or 1 after a failed write; a
// second word is refused with one line on standard error and exit status 2.
[[noreturn]] void complete_and_stop(int argc, const char* const* argv);

} // namespace platform
