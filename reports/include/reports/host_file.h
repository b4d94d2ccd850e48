// The host-file line: where the OBEY file name is the path of a regular host
// file, what its Guardian name is, or why it has none.
#pragma once

#include <string_view>

namespace reports {

// One line that gives the Guardian name of the host file at `typed`, or
// says why it has none; nothing where `typed` is no path of a regular file.
// For a name that the stand-in took for a run-option list too, which the
// reports never see.
void say_if_host_file(std::string_view typed);

} // namespace reports
