// Inside the stand-in: what the start and the opens ask of the host's rooms'
// writer of standard output.
#pragma once

#include "files/file_table.h"

namespace platform {

// Forgets the host's rooms' writer of standard output, as at the start of
// a run.
void reset_shown_output();
// A writer of standard output after a lost write of the host's rooms' lines
// there takes none: it keeps that error, which the rooms tell.
void take_shown_loss(OpenFile& f);

} // namespace platform
