// --depfile's FILE beside the listing's OUT.
#pragma once

#include <string_view>

namespace reports {

// Whether FILE is OUT's own host file: the same device and inode, or for an
// OUT not yet made the same physical path, the directories on its way that
// do not exist yet taken as they would be made.
bool is_out_file(std::string_view file, std::string_view out_path);

} // namespace reports
