// Texts on standard error as C writes them in a string where they are not
// printable, so that each line stays one line.
#pragma once

#include <string>
#include <string_view>

namespace reports {

// A byte below 32 or 127 as \n, \t, \r, or \ and three octal digits: a
// Guardian name (whose node keeps its backslash), a word.
std::string escaped_text(std::string_view text);
// The same, and a backslash as \\: a host path or file.
std::string escaped_path(std::string_view path);

} // namespace reports
