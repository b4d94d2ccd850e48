// The completion of Guardian names for the shell: what
// `flatcmds --complete WORD` prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace completion {

// Every whole name that `word` can be completed to, found as the stand-in
// resolves and finds names: upper case, sorted, without repeats, a volume or
// subvolume (or node) ending with its period. Needs the run begun; creates
// nothing.
std::vector<std::string> completions(std::string_view word);

} // namespace completion
