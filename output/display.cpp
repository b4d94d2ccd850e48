// The display of file names, without the local node's prefix, and the chain
// report of the open command files. Writes through the OUT line buffer.
#include <algorithm>
#include <cstring>

#include "output/out.h"
#include "platform/guardian.h"

namespace {

constexpr int16_t CHAIN_INDENT_BLANKS = 20;

// Bytes of `name` to skip for display: the local node's name and its period
// when the name begins with them, else none.
int16_t local_prefix_length(const char* name, int16_t namelen) {
    char prefix[NODENAME_MAX + 1];
    int16_t nodelen = 0;
    if (NODENUMBER_TO_NODENAME_(nullptr, prefix, NODENAME_MAX, &nodelen) != 0) return 0;
    prefix[nodelen] = '.';
    const int16_t p = static_cast<int16_t>(nodelen + 1);
    // A name no longer than the prefix cannot carry it; never read past it.
    if (namelen < p) return 0;
    return FILENAME_COMPARE_(prefix, p, name, p) == 0 ? p : 0;
}

// Moves exactly `count` bytes. A name shown is 16 to 36 bytes as a rule: in
// two or three 16-byte moves, the last one ending at its last byte (where
// the compiler would move them one by one, some 18 instructions a name shown).
// One of 8 to 15 bytes in two 8-byte moves that overlap, not a call (FILECHAIN
// 883 to 695 instructions a listed line: with the call gone, the compiler
// inlines the prefix check too).
void move_shown(char* out, const char* name, int16_t count) {
    constexpr int16_t MOVE = 16;
    constexpr int16_t kHalfMove = MOVE / 2;
    if (count >= kHalfMove && count < MOVE) {
        std::memcpy(out, name, kHalfMove);
        std::memcpy(out + count - kHalfMove, name + count - kHalfMove, kHalfMove);
        return;
    }
    if (count < MOVE || count > 3 * MOVE) {
        std::memcpy(out, name, static_cast<size_t>(count));
        return;
    }
    std::memcpy(out, name, MOVE);
    if (count > 2 * MOVE) std::memcpy(out + MOVE, name + MOVE, MOVE);
    std::memcpy(out + count - MOVE, name + count - MOVE, MOVE);
}

} // namespace

void STRIPMYNODENAME_(const char* name, int16_t namelen, char* out, int16_t outmax,
                      int16_t* outlen) {
    const int16_t skip = namelen > 0 && name[0] == '\\' ? local_prefix_length(name, namelen) : 0;
    const int16_t count = std::min<int16_t>(static_cast<int16_t>(namelen - skip), outmax);
    *outlen = count;
    move_shown(out, name + skip, count);
}

// A second entry name, kept for callers outside this program.
void ZVK_STRIPMYNODENAME_(const char* name, int16_t namelen, char* out, int16_t outmax,
                          int16_t* outlen) {
    STRIPMYNODENAME_(name, namelen, out, outmax, outlen);
}

void PRINTFILECHAIN(const FILESTACK* stack) {
    const int16_t top = stack->LEVEL;
    for (int16_t k = 0; k <= top; ++k) {
        const STACKENTRY& entry = stack->ENTRIES[k];
        std::memset(OUTBUF, ' ', CHAIN_INDENT_BLANKS);
        int16_t shown = 0;
        STRIPMYNODENAME_(entry.NAME, entry.NAMELEN, OUTBUF + k, NAME_BYTES, &shown);
        OUTPTR = OUTBUF + k + shown;
        TWRITE(OUTFNUM, OUTBUF, static_cast<int16_t>(k + shown));
    }
}
