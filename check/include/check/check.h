// --check: the tree of one OBEY file read as the listing would read it,
// going on where the listing would stop, and one line on standard output for
// each fault, where it is, in the form of a stop's first line.
#pragma once

#include <string_view>

namespace check {

// Checks the tree of `name` (the OBEY file name as typed, before the
// program would upshift it), the reports watching the run as for a listing;
// ends the process: 0 when the tree is sound, else 1. Needs the run begun and
// the startup message built.
[[noreturn]] void check_tree(std::string_view name);

} // namespace check
