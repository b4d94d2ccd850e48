// Inside the stand-in: what the file procedures ask of the home terminal's
// place.
#pragma once

namespace platform {

bool home_terminal_is_sink();
// Standard output again, as at the start of a run.
void reset_home_terminal();

} // namespace platform
