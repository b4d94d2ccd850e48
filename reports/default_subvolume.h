// The default-subvolume line of a stop.
#pragma once

#include <string_view>

#include "record.h"

namespace reports {

// Where the outermost name took its volume or subvolume from defaults that
// fell back to $SYSTEM.SYSTEM, and its file was not found, one line that
// says how the defaults are found.
void say_if_defaults_fell_back(std::string_view typed, const Fault& fault);

} // namespace reports
