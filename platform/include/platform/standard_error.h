// The lines on standard error, of the stand-in and of the host's own rooms.
#pragma once

#include <string_view>

namespace platform {

// One line: `line` and its LF in one write, the rest after a short one. A
// standard error that fails leaves nowhere to tell of it.
void say_on_stderr(std::string_view line);

} // namespace platform
