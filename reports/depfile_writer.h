// The depfile of a listing: its target and the files it read, in the form
// that make reads and C compilers write with -MD -MP.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace reports {

// Writes FILE whole, or says on standard error why it is left as it was:
// the rule that OUT (its target, relative to the physical current
// directory) depends on `prerequisites` (as shown), and an empty rule for
// each. False when it was not written.
bool write_depfile(std::string_view file, std::string_view out_path, std::span<const std::string> prerequisites);

} // namespace reports
