// The names that exist, as the stand-in finds names: for the completion of
// names. Each needs the run begun (platform/start.h); none creates anything
// or writes to standard error.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The local node and every node of the node table, upper case, without the
// backslash, in name order.
std::vector<std::string> node_names();

// The names one level below a container on `node` (upper case, without the
// backslash): below none of `parts` its volumes (without the $), below a
// volume its subvolumes, below a subvolume its files; directories as
// volumes and subvolumes, regular files as files, a link as what it points
// to. Upper case, in name order, legal name parts only, one name for the
// spellings of one; none where the container is not there or a part is not
// a legal one.
std::vector<std::string> names_below(std::string_view node, std::span<const std::string_view> parts);

} // namespace platform
