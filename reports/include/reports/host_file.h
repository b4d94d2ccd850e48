// The host-file line: where the OBEY file name is the path of a regular host
// file, what its Guardian name is, or why it has none; or where nothing is
// there, that names here are Guardian names.
#pragma once

#include <string_view>

namespace reports {

// One line that gives the Guardian name of the host file at `typed`, or
// says why it has none; or, where `typed` holds a slash between its first
// and last bytes and there is no such file or directory, that flatcmds takes Guardian
// names; nothing for a directory or a device. For a name that the stand-in
// took for a run-option list too, which the reports never see.
void say_if_host_file(std::string_view typed);

} // namespace reports
