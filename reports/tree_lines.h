// The lines of --tree: each command file as it opens, and where the listing
// stopped.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/observer.h"
#include "reports/fault_lines.h"

namespace reports {

// The file's name indented by its level, and for a nested file the line of
// its OBEY command in the file above it.
std::string tree_line(const platform::ReaderOpened& opened);
// The tree's last line, one level below the file in which the listing
// stopped (the last of `places`), with its line there; at the left margin
// when the outermost file did not open.
std::string tree_end_line(std::span<const Place> places, std::string_view words);

} // namespace reports
