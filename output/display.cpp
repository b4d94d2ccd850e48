// The display of file names, without the local node's prefix, and the chain
// report of the open command files. Writes through the OUT line buffer.
#include <algorithm>
#include <bit>
#include <cstring>

#include "output/display.h"

#include "output/out.h"
#include "platform/guardian.h"

namespace {

constexpr int16_t kChainIndentBlanks = 20;

static_assert(std::endian::native == std::endian::little, "the local prefix's word is built little-endian");

// The local node's name as NODENUMBER_TO_NODENAME_ gives it: the 10 bytes
// of its room in two words, and its length, all held in registers.
struct NodeName {
    uint64_t low;  // the first 8 bytes
    uint16_t high; // the last 2
    int16_t length;
};

// Whether the name's first bytes are the local prefix, as FILENAME_COMPARE_
// says. Out of line and cold, for a name whose bytes are not the prefix's,
// so that the loop over a line's names keeps its values in registers (the
// speed hint "the local prefix's FILENAME_COMPARE_ cold", bench/hints.md).
[[gnu::cold, gnu::noinline]] bool names_local_node(NodeName node, const char* name) {
    char prefix[kNodeNameRoom + 1];
    std::memcpy(prefix, &node.low, sizeof node.low);
    std::memcpy(prefix + sizeof node.low, &node.high, sizeof node.high);
    prefix[node.length] = '.';
    const int16_t p = static_cast<int16_t>(node.length + 1);
    return FILENAME_COMPARE_(prefix, p, name, p) == 0;
}

// Bytes of `name` to skip for display: the local node's name and its period
// when the name begins with them, else none. Every name is compared, without
// a test of its first byte, which would cost more than the compare (the
// speed hint "every name compared with the local prefix", bench/hints.md).
//
// A prefix of 1 to 8 bytes, as most are, is compared with a name of 8 bytes
// or more as one word made from the node name; FILENAME_COMPARE_ runs only
// for a name whose bytes differ from it. The word, its mask and the length
// that a name needs are made the same way for each name, so that the
// compiler makes them once a line (the speed hint "the local prefix compared
// as one word", bench/hints.md).
int16_t local_prefix_length(const char* name, int16_t name_length) {
    char room[kNodeNameRoom] = {};
    NodeName node{};
    if (NODENUMBER_TO_NODENAME_(nullptr, room, kNodeNameRoom, &node.length) != 0) return 0;
    std::memcpy(&node.low, room, sizeof node.low);
    std::memcpy(&node.high, room + sizeof node.low, sizeof node.high);
    const int16_t p = static_cast<int16_t>(node.length + 1);
    // For a prefix of another length no name is long enough (8 << 12 bytes):
    // a shift made once a line, where a test of the prefix's length would be
    // made once a name.
    constexpr int kWordBytes = sizeof(uint64_t);
    const bool in_word = static_cast<uint16_t>(p - 1) < kWordBytes;
    const int word_from = kWordBytes << (12 * !in_word);
    const int period_at = 8 * ((p - 1) & (kWordBytes - 1));
    const uint64_t mask = ~uint64_t{0} >> (8 * (kWordBytes - 1) - period_at);
    const uint64_t prefix = (node.low & (mask >> 8)) | (uint64_t{'.'} << period_at);
    if (name_length >= word_from) {
        uint64_t start = 0;
        std::memcpy(&start, name, sizeof start);
        if (((start ^ prefix) & mask) == 0) return p;
    }
    // A name no longer than the prefix cannot carry it; never read past it.
    if (name_length < p) return 0;
    return names_local_node(node, name) ? p : 0;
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
// bytes (the speed hint "the name shown moved by its length", bench/hints.md). A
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

void STRIPMYNODENAME_(const char* name, int16_t name_length, char* out, int16_t out_max, int16_t* out_length) {
    const int16_t skip = local_prefix_length(name, name_length);
    const int16_t count = std::min<int16_t>(static_cast<int16_t>(name_length - skip), out_max);
    *out_length = count;
    move_shown(out, name + skip, static_cast<size_t>(count));
}

// A second entry name, kept for callers outside this program.
void ZVK_STRIPMYNODENAME_(const char* name, int16_t name_length, char* out, int16_t out_max, int16_t* out_length) {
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
