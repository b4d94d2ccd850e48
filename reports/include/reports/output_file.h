// --output's FILE, which a build reads: the listing goes to a new file
// beside it, renamed over it when the run is to exit 0; a run that exits 1
// or 2 leaves no FILE, and one ended by a signal or the abnormal stop leaves
// it as it was.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace reports {

// Standard output put on the new file beside FILE for the run, or on FILE
// itself where it is no regular file, and the ending signals set to remove
// the new file before they end the run: 0, or the errno that made nothing.
int begin_output(std::string_view file);
// At the normal stop, with the exit status that it has come to: the new file
// renamed over FILE for 0, else both removed; FILE left alone where the run
// read it as a command file (`read`, as shown). True where its line makes a
// success a failure.
bool end_output(std::string_view file, int status, std::span<const std::string> read);
// At the abnormal stop: the new file removed, FILE left as it was.
void abandon_output();

} // namespace reports
