// Inside the stand-in: the BREAK key of a terminal OUT file, which is Ctrl-C.
// Nothing outside platform/ includes this file.
#pragma once

namespace host {

// From now on Ctrl-C is the BREAK key instead of ending the process.
void catch_break();
// True once for each BREAK pressed since the last call.
bool take_break();
// Forgets a BREAK, as at the start of a run.
void reset_break();

} // namespace host
