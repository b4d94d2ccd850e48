#include "text/scan.h"

namespace {

constexpr unsigned char ASTERISK = '*';
constexpr unsigned char QUESTION_MARK = '?';
constexpr unsigned char CASE_BIT_CLEARED = 223;
constexpr int CASE_BIT = 32;

unsigned char low_byte(int16_t test) { return static_cast<unsigned char>(test & 0xFF); }

// From `start` on, the zero byte or the first byte for which "equals the
// test character" is STOP_ON_EQUAL. The zero test comes first.
template <bool STOP_ON_EQUAL>
char* scan(char* start, int16_t test, int16_t* flag) {
    const unsigned char character = low_byte(test);
    unsigned char* at = reinterpret_cast<unsigned char*>(start);
    while (*at != 0 && (*at == character) != STOP_ON_EQUAL) ++at;
    if (flag) *flag = *at == 0 ? -1 : 0;
    return reinterpret_cast<char*>(at);
}

// What every MATCH call of one STRINGMATCH call shares.
struct MatchContext {
    const unsigned char* text;
    const unsigned char* pattern;
    bool exact;
};

bool is_letter(unsigned char byte) {
    const int upper = byte & CASE_BIT_CLEARED;
    return upper >= 'A' && upper <= 'Z';
}

// The two bytes are one letter in its two cases: both letters, 32 apart.
// Between two letters 32 apart only the case bit differs, and a letter with
// its case bit flipped is a letter, so one test of p and the bit will do.
bool folded_equal(unsigned char p, unsigned char t) {
    return is_letter(p) && (p ^ t) == CASE_BIT;
}

bool pair_matches(const MatchContext& context, unsigned char p, unsigned char t) {
    if (p == QUESTION_MARK || p == t) return true;
    return !context.exact && folded_equal(p, t);
}

// 0 when the first n text bytes match the first m pattern bytes. Works from
// the ends backwards. Always inlined: a caller's fixed pattern then unrolls
// the loop into a few comparisons.
[[gnu::always_inline]] inline int16_t MATCH(const MatchContext& context, int16_t n, int16_t m);

// The asterisk at pattern byte m - 1 absorbs the last 0, 1, ... n text bytes
// in turn. Out of line, so that MATCH itself, which recurses only through
// here, can be inlined where no asterisk is met.
[[gnu::noinline]] int16_t match_asterisk(const MatchContext& context, int16_t n, int16_t m) {
    for (int16_t rest = n;; --rest) {
        const int16_t result = MATCH(context, rest, static_cast<int16_t>(m - 1));
        if (result == 0 || rest == 0) return result;
    }
}

inline int16_t MATCH(const MatchContext& context, int16_t n, int16_t m) {
    // Unrolled for the short fixed patterns, whose bytes then fold into
    // constant comparisons.
#pragma GCC unroll 8
    while (m != 0) {
        const unsigned char p = context.pattern[m - 1];
        if (p == ASTERISK) return match_asterisk(context, n, m);
        if (n == 0) return m;
        if (!pair_matches(context, p, context.text[n - 1])) return m;
        --n;
        --m;
    }
    return n;
}

} // namespace

char* EXTSCANUNTIL(char* start, int16_t test, int16_t* flag) {
    return scan<true>(start, test, flag);
}

char* EXTSCANWHILE(char* start, int16_t test, int16_t* flag) {
    return scan<false>(start, test, flag);
}

int16_t STRINGMATCH(const char* text, int16_t textlen, const char* pattern, int16_t patlen,
                    const int16_t* casesensitive) {
    if (!text) return -1;
    if (!pattern) return -2;
    if (textlen < 0) return -3;
    if (patlen < 0) return -4;
    const MatchContext context{reinterpret_cast<const unsigned char*>(text),
                               reinterpret_cast<const unsigned char*>(pattern),
                               casesensitive && *casesensitive != 0};
    return MATCH(context, textlen, patlen) == 0 ? 2 : 0;
}
