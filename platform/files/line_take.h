// The one-pass line read: a reader's next line looked for and moved into the
// caller's buffer together. It reads only the block's bytes and writes only
// the caller's buffer, nothing past its limit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct TakenLine {
    bool taken;     // false: the careful path has to decide
    int16_t length; // the line's bytes, without its LF and a CR before it
    size_t next;    // from the line's first byte to the byte after its LF
};

// The line that starts at `begin`, its bytes moved to `buffer`, when its LF
// lies within the valid bytes [begin, end) and the line fits in `max_length`
// bytes. It is taken whenever the valid bytes hold the 16-byte chunks from
// `begin` through the one with byte `max_length`, and the line's bytes before
// its LF, a CR among them, fit in `max_length`. Otherwise it may be left to
// the careful path, which decides; the first `max_length` bytes of the buffer
// may then have been written.
TakenLine take_line(const char* begin, const char* end, char* buffer, int16_t max_length);

} // namespace platform
