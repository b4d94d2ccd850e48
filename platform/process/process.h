// Inside the stand-in: the lines that the process writes on standard error.
#pragma once

#include <string_view>

namespace platform {

// One line on standard error: `line` and its LF in one write.
void say_on_stderr(std::string_view line);

} // namespace platform
