// What the host's own rooms show on standard output, written as OUT's lines
// are: whole lines of at most PIPE_BUF bytes a write to a pipe, FIFO or
// socket, large blocks elsewhere, line by line on a terminal, an LF first
// after an old unended line of a file appended to, and nothing after a write
// there that failed.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// One line of at most 32767 bytes, its LF added; a full block goes to the
// host. Nothing goes there after a failed write to standard output, OUT's
// own too.
void show_line(std::string_view line);
// Hands over what is not yet handed over (at the stop, after OUT): 0, or
// the error of the first write of these lines that failed.
int16_t hand_shown_over();
// The error of the first write of these lines that failed; 0: none did. A
// write of OUT's lines that failed there is OUT's to tell, and is no such
// error.
int16_t shown_error();

} // namespace platform
