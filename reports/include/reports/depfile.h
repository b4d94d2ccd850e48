// The depfile of a listing: its target and the files it read, in the form
// that make reads and C compilers write with -MD -MP; and --depfile's FILE
// beside the listing's OUT.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace reports {

// OUT's host file as the rule names it: relative to the physical current
// directory, both taken physically, since make runs in getcwd() whatever
// links lead there.
std::string target_of(std::string_view out_path);
// Writes FILE whole, or says on standard error why it is left as it was:
// the rule that `target` depends on `prerequisites` (as shown), and an
// empty rule for each. False when it was not written.
bool write_depfile(std::string_view file, std::string_view target, std::span<const std::string> prerequisites);

// Whether FILE is OUT's own host file: the same device and inode, or for an
// OUT not yet made the same physical path, the directories on its way that
// do not exist yet taken as they would be made.
bool is_out_file(std::string_view file, std::string_view out_path);

} // namespace reports
