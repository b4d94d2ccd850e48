// The command line of the shell's completion: `flatcmds --complete WORD`.
#pragma once

#include <span>

namespace completion {

// The words after --complete: prints the completions of the one word (none
// when a setting is malformed) and gives exit status 0, or 1 after a failed
// write; a second word is refused with one line on standard error and 2.
int complete_command(std::span<char* const> words);

} // namespace completion
