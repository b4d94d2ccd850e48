// Inside the stand-in: writers gather whole lines in their block and hand it
// to the host in one write. Nothing outside platform/ includes this file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/file_table.h"

namespace platform {

// Adds one line and its LF to the writer's block; a terminal's line goes out
// at once. 0, or the error of the hand-over.
int16_t write_line(OpenFile& f, const char* line, int16_t count);
// Hands the block to the host: 0, or the error that lost its lines. After a
// lost hand-over nothing more goes to that file: every later one gets the
// same error at once.
int16_t flush(OpenFile& f);
// Hands every writer's block to the host.
void flush_all();
// The host's errno of the first hand-over that lost lines of the program's
// files (not the host's rooms'); 0 when none did.
int first_lost_write();
// Forgets a lost write, as at the start of a run.
void reset_writing();

} // namespace platform
