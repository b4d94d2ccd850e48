// The parts of a Guardian name as the stand-in splits and upshifts them,
// for the host's rooms that take names apart as the stand-in does (the
// completion of names).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The levels of a disk file's name below its node.
constexpr size_t kVolumeLevel = 0;
constexpr size_t kFileLevel = 2;
constexpr size_t kLevels = 3;

// The parts of a name between its periods: at most a node and the levels.
using NameParts = std::array<std::string_view, 1 + kLevels>;
// `text` split at its periods into `parts`, and their count; false for a
// period too many.
bool split_parts(std::string_view text, NameParts& parts, size_t& count);

// The text with its ASCII letters upshifted.
std::string upshifted(std::string_view text);

} // namespace platform
