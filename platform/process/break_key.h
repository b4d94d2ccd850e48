// Inside the stand-in: the BREAK key of a terminal OUT file, which is Ctrl-C.
// Nothing outside platform/ includes this file.
#pragma once

namespace platform {

// From now on Ctrl-C is the BREAK key instead of ending the process, unless
// the process started with SIGINT ignored (a job in the background).
void catch_break();
// True once for each BREAK pressed since the last call; a write that gets
// true answers with the BREAK error.
bool take_break();
// True once a write has been answered with the BREAK error: the stop then
// ends the process by SIGINT, as Ctrl-C ends it.
bool break_answered();
// Forgets a BREAK, as at the start of a run.
void reset_break();

} // namespace platform
