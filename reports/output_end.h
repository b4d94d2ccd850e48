// The end of --output's run.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace reports {

// At the normal stop, with the exit status that it has come to: the new file
// renamed over FILE for 0, else both removed; FILE left alone where the run
// read it as a command file (`read`, as shown). True where its line makes a
// success a failure.
bool end_output(std::string_view file, int status, std::span<const std::string> read);
// At the abnormal stop: the new file removed, FILE left as it was.
void abandon_output();

} // namespace reports
