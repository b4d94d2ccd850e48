// Every hand-over of bytes to a host file, the stand-in's blocks and what
// the host's own rooms write, goes through one function.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

// The host's write(2). Only tests replace it, to see each write (its size,
// the signals held off during it, how many there are) or to fail one. A
// pointer rather than a link-time replacement: nothing to keep out of the
// library's archive, and it holds under link-time optimisation; it costs one
// indirect call a block.
using HostWrite = ssize_t (*)(int fd, const void* bytes, size_t count);
extern HostWrite host_write;

// Writes all `count` bytes to the host file `fd`, waiting when a descriptor
// that the caller left non-blocking is full: 0, or the errno that stopped it.
int write_all(int fd, const char* bytes, size_t count);

} // namespace platform
