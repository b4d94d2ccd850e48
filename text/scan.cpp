// Byte scanners and the wildcard matcher: they read the caller's bytes and
// touch nothing else.
#include "text/scan.h"

namespace {

constexpr unsigned char kAsterisk = '*';
constexpr unsigned char kQuestionMark = '?';
constexpr int kCaseBit = 32;
constexpr unsigned char kCaseBitCleared = static_cast<unsigned char>(~kCaseBit);

unsigned char low_byte(int16_t test) { return static_cast<unsigned char>(test & 0xFF); }

// The first byte from `at` on for which `stops` holds, and the flag, which
// says whether it is the zero byte. Four bytes a round, each read only after
// the one before it failed to stop the scan, so that nothing past the stopping
// byte is read; the test is then all that a byte costs, with the loop's count
// and jump once in four bytes (the speed hint "the scanners four
// bytes a round", bench/hints.md).
template <typename Stops>
char* scan(unsigned char* at, int16_t* flag, Stops stops) {
    for (;; at += 4)
        for (int k = 0; k < 4; ++k)
            if (stops(at[k])) {
                if (flag) *flag = at[k] == 0 ? -1 : 0;
                return reinterpret_cast<char*>(at + k);
            }
}

// What every MATCH call of one STRINGMATCH call shares.
struct MatchContext {
    const unsigned char* text;
    const unsigned char* pattern;
    bool exact;
};

// A letter of either case, which folding pairs with its other case.
bool has_other_case(unsigned char byte) {
    const int upper = byte & kCaseBitCleared;
    return upper >= 'A' && upper <= 'Z';
}

// The two bytes are one letter in its two cases: both letters, 32 apart.
// Between two letters 32 apart only the case bit differs, and a letter with
// its case bit flipped is a letter, so one test of p and the bit will do.
bool folded_equal(unsigned char p, unsigned char t) { return has_other_case(p) && (p ^ t) == kCaseBit; }

bool pair_matches(const MatchContext& context, unsigned char p, unsigned char t) {
    if (p == kQuestionMark || p == t) return true;
    return !context.exact && folded_equal(p, t);
}

// 0 when the first n text bytes match the first m pattern bytes. Works from
// the ends backwards.
inline int16_t MATCH(const MatchContext& context, int16_t n, int16_t m);

// The asterisk at pattern byte m - 1 absorbs the last 0, 1, ... n text bytes
// in turn. MATCH recurses only through here.
int16_t match_asterisk(const MatchContext& context, int16_t n, int16_t m) {
    for (int16_t rest = n;; --rest) {
        const int16_t result = MATCH(context, rest, static_cast<int16_t>(m - 1));
        if (result == 0 || rest == 0) return result;
    }
}

inline int16_t MATCH(const MatchContext& context, int16_t n, int16_t m) {
    while (m != 0) {
        const unsigned char p = context.pattern[m - 1];
        if (p == kAsterisk) return match_asterisk(context, n, m);
        if (n == 0) return m;
        if (!pair_matches(context, p, context.text[n - 1])) return m;
        --n;
        --m;
    }
    return n;
}

// False when the text cannot match for its first byte: a pattern that begins
// with a byte other than an asterisk needs a first text byte that pairs with
// it. MATCH would find that out last, working from the ends.
bool first_byte_can_match(const MatchContext& context, int16_t n, int16_t m) {
    if (m == 0 || context.pattern[0] == kAsterisk) return true;
    return n != 0 && pair_matches(context, context.pattern[0], context.text[0]);
}

} // namespace

char* EXTSCANUNTIL(char* start, int16_t test, int16_t* flag) {
    const unsigned char character = low_byte(test);
    return scan(reinterpret_cast<unsigned char*>(start), flag,
                [character](unsigned char byte) { return byte == 0 || byte == character; });
}

// A byte equal to a test character other than zero is no zero byte, so one
// test a byte will do; the zero character stops the scan at its first byte.
char* EXTSCANWHILE(char* start, int16_t test, int16_t* flag) {
    const unsigned char character = low_byte(test);
    return scan(reinterpret_cast<unsigned char*>(start), flag,
                [character](unsigned char byte) { return character == 0 || byte != character; });
}

int16_t STRINGMATCH(const char* text, int16_t text_length, const char* pattern, int16_t pattern_length,
                    const int16_t* case_sensitive) {
    if (!text) return -1;
    if (!pattern) return -2;
    if (text_length < 0) return -3;
    if (pattern_length < 0) return -4;
    const MatchContext context{reinterpret_cast<const unsigned char*>(text),
                               reinterpret_cast<const unsigned char*>(pattern), case_sensitive && *case_sensitive != 0};
    if (!first_byte_can_match(context, text_length, pattern_length)) return kNoMatch;
    return MATCH(context, text_length, pattern_length) == 0 ? kWholeMatch : kNoMatch;
}
