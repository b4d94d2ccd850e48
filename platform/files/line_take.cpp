// The one-pass line read, 16 bytes at a time: with SSE2 where the machine
// has it (every x86-64), in plain C++ elsewhere or with FLATCMDS_PLAIN_LINES.
// Reads only the block's valid bytes and writes only the caller's buffer.
// SSE2 finds a chunk's LF in one compare (the speed hint "take_line
// with SSE2", bench/hints.md; BM_READOBEYFILE of bench/micro.cpp times it).
#include "files/line_take.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(FLATCMDS_PLAIN_LINES)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr size_t kChunk = 16;
constexpr TakenLine kNotTaken = {false, 0, 0};

#if defined(__SSE2__) && !defined(FLATCMDS_PLAIN_LINES)
// Bit k set when byte k of the 16 at `at` is an LF.
unsigned lf_bits(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
}
#else
unsigned lf_bits(const char* at) {
    unsigned bits = 0;
    for (unsigned k = 0; k < kChunk; ++k) bits |= static_cast<unsigned>(at[k] == '\n') << k;
    return bits;
}
#endif

void move_chunk(char* to, const char* from) { std::memcpy(to, from, kChunk); }

bool fits(size_t bytes, int16_t max_length) { return static_cast<ptrdiff_t>(bytes) <= max_length; }

// The line's bytes after its whole chunks, fewer than 16 of them: the 16
// bytes that end with its last byte when it has as many; else the whole first
// chunk where the limit has room for it, else just the line's bytes.
void move_tail(char* buffer, const char* line, size_t length, int16_t max_length) {
    if (length >= kChunk)
        move_chunk(buffer + length - kChunk, line + length - kChunk);
    else if (fits(kChunk, max_length))
        move_chunk(buffer, line);
    else
        std::memcpy(buffer, line, length);
}

// The bytes of the 16-byte chunks from the line's start through the one that
// holds byte `max_length`: no more are read.
size_t window(int16_t max_length) { return (static_cast<size_t>(max_length) / kChunk + 1) * kChunk; }

} // namespace

TakenLine take_line(const char* begin, const char* end, char* buffer, int16_t max_length) {
    if (max_length < 0 || static_cast<size_t>(end - begin) < window(max_length)) return kNotTaken;
    for (size_t at = 0; at < window(max_length); at += kChunk) {
        const unsigned lfs = lf_bits(begin + at);
        if (lfs == 0) {
            if (!fits(at + kChunk, max_length)) return kNotTaken;
            move_chunk(buffer + at, begin + at);
            continue;
        }
        const size_t before_lf = at + static_cast<size_t>(std::countr_zero(lfs));
        const size_t length = before_lf > 0 && begin[before_lf - 1] == '\r' ? before_lf - 1 : before_lf;
        if (!fits(length, max_length)) return kNotTaken;
        move_tail(buffer, begin, length, max_length);
        return {true, static_cast<int16_t>(length), before_lf + 1};
    }
    return kNotTaken;
}

} // namespace platform
