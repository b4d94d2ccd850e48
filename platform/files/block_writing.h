// Inside the stand-in: writers gather whole lines in their block and hand it
// to the host in one write. Nothing outside platform/ includes this file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "files/file_table.h"

namespace platform {

// The host's write(2), through which every hand-over goes. Only the platform
// tests replace it, to see each write (its size, the signals held off during
// it, how many there are) or to fail one. A pointer rather than a link-time
// replacement: nothing to keep out of the library's archive, and it holds
// under link-time optimisation; it costs one indirect call a block.
using HostWrite = ssize_t (*)(int fd, const void* bytes, size_t count);
extern HostWrite host_write;

// Writes all `count` bytes to the host file `fd`, waiting when a descriptor
// that the caller left non-blocking is full: 0, or the errno that stopped it.
int write_all(int fd, const char* bytes, size_t count);
// Adds one line and its LF to the writer's block; a terminal's line goes out
// at once. 0, or the error of the hand-over.
int16_t write_line(OpenFile& f, const char* line, int16_t count);
// Hands the block to the host: 0, or the error that lost its lines. After a
// lost hand-over nothing more goes to that file: every later one gets the
// same error at once.
int16_t flush(OpenFile& f);
// Hands every writer's block to the host.
void flush_all();
// The host's errno of the first hand-over that lost lines; 0 when none did.
int first_lost_write();
// Forgets a lost write, as at the start of a run.
void reset_writing();

} // namespace platform
