// The display of file names, without the local node's prefix, and the chain
// report of the open command files. Writes through the OUT line buffer.
#include <algorithm>
#include <cstring>

#include "output/display.h"

#include "output/out.h"
#include "platform/guardian.h"

namespace {

constexpr int16_t kChainIndentBlanks = 20;

// Bytes of `name` to skip for display: the local node's name and its period
// when the name begins with them, else none. Every name is compared, without
// a test of its first byte, which would cost more than the compare (the
// README's speed hint "every name compared with the local prefix").
int16_t local_prefix_length(const char* name, int16_t name_length) {
    char prefix[kNodeNameRoom + 1];
    int16_t node_name_length = 0;
    if (NODENUMBER_TO_NODENAME_(nullptr, prefix, kNodeNameRoom, &node_name_length) != 0) return 0;
    prefix[node_name_length] = '.';
    const int16_t p = static_cast<int16_t>(node_name_length + 1);
    // A name no longer than the prefix cannot carry it; never read past it.
    if (name_length < p) return 0;
    return FILENAME_COMPARE_(prefix, p, name, p) == 0 ? p : 0;
}

// The first and the last `Word` bytes of the `count` at `from`, which are
// all of them when `count` is Word to twice that; the two moves overlap.
template <size_t Word>
void move_ends(char* out, const char* from, size_t count) {
    std::memcpy(out, from, Word);
    std::memcpy(out + count - Word, from + count - Word, Word);
}

// Moves exactly `count` bytes, by its range: 17 to 32 bytes in two 16-byte
// moves, 8 to 16 in two 8-byte ones, 33 to 48 in three 16-byte ones, any
// other count by a call, which costs more than the moves for a name's few
// bytes (the README's speed hint "the name shown moved by its length"). A
// name shown is 11 to 25 bytes on the bench's tree, most of them in the
// range tested first.
void move_shown(char* out, const char* name, size_t count) {
    constexpr size_t kShortWord = 8;
    constexpr size_t kLongWord = 16;
    if (count > kLongWord && count <= 2 * kLongWord) {
        move_ends<kLongWord>(out, name, count);
    } else if (count >= kShortWord && count <= 2 * kShortWord) {
        move_ends<kShortWord>(out, name, count);
    } else if (count > 2 * kLongWord && count <= 3 * kLongWord) {
        std::memcpy(out + kLongWord, name + kLongWord, kLongWord);
        move_ends<kLongWord>(out, name, count);
    } else {
        std::memcpy(out, name, count);
    }
}

} // namespace

void STRIPMYNODENAME_(const char* name, int16_t name_length, char* out, int16_t out_max,
                      int16_t* out_length) {
    const int16_t skip = local_prefix_length(name, name_length);
    const int16_t count = std::min<int16_t>(static_cast<int16_t>(name_length - skip), out_max);
    *out_length = count;
    move_shown(out, name + skip, static_cast<size_t>(count));
}

// A second entry name, kept for callers outside this program.
void ZVK_STRIPMYNODENAME_(const char* name, int16_t name_length, char* out, int16_t out_max,
                          int16_t* out_length) {
    STRIPMYNODENAME_(name, name_length, out, out_max, out_length);
}

void PRINTFILECHAIN(const FILESTACK* stack) {
    const int16_t top = stack->LEVEL;
    for (int16_t k = 0; k <= top; ++k) {
        const STACKENTRY& entry = stack->ENTRIES[k];
        std::memset(OUTBUF, ' ', kChainIndentBlanks);
        int16_t shown = 0;
        STRIPMYNODENAME_(entry.NAME, entry.NAMELEN, OUTBUF + k, kNameBytes, &shown);
        OUTPTR = OUTBUF + k + shown;
        TWRITE(OUTFNUM, OUTBUF, static_cast<int16_t>(k + shown));
    }
}
