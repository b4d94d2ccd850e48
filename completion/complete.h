// The stand-in's completion of Guardian names for the shell: what
// `flatcmds --complete WORD` prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every whole name that `word` can be completed to, found as names are
// resolved and looked up: upper case, sorted, without repeats, a volume or
// subvolume (or node) ending with its period. Creates nothing.
std::vector<std::string> completions(std::string_view word);

} // namespace platform
