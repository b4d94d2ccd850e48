// The lines on standard error, of the stand-in and of the host's own rooms.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` as C writes it in a string where a byte would break a line: a byte
// below 32 or 127 as \n, \t, \r, or a backslash and three octal digits;
// where `backslash_too`, a backslash doubled as well (a host path or file;
// a name keeps its node's backslash).
std::string escaped_for_line(std::string_view text, bool backslash_too);

// One line: `line` and its LF in one write, the rest after a short one. A
// standard error that fails leaves nowhere to tell of it.
void say_on_stderr(std::string_view line);

// `words` as a line of the program's own, after the program's name.
std::string own_line(std::string_view words);
// That line on standard error.
void say_own_line(std::string_view words);

} // namespace platform
