// STRINGMATCH against a second matcher of another kind (dynamic programming
// over prefixes): the same result for every text, pattern, case setting and
// left-out or negative argument. The scanners, over the text with a zero byte
// after it, against their steps taken one byte at a time, from every start.
//
// Input: a flag byte, the pattern length (at most 12), the pattern, then the
// text. Flag bits: 1-2 the case setting (left out, 0, 1, -7); 4 text left
// out; 8 pattern left out; 16 text length negative; 32 pattern length
// negative; 64 a negative length is -32768 instead of -1. The scanners' test
// word is the flag byte over the length byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/scan.h"

namespace {

constexpr size_t kMaxPattern = 12;
constexpr size_t kMaxText = 128;
// The matcher backtracks by design: each asterisk tries every run length, some
// C(n + k, k) calls for k asterisks and n text bytes. Inputs above this many
// would only measure that.
constexpr double kMaxBacktracking = 1e6;

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool same_byte(unsigned char p, unsigned char t, bool exact) {
    if (p == '?' || p == t) return true;
    return !exact && is_ascii_letter(p) && is_ascii_letter(t) && (p | 0x20) == (t | 0x20);
}

// matches[i][j]: the first i text bytes match the first j pattern bytes.
bool reference_matches(const unsigned char* text, size_t n, const unsigned char* pattern, size_t m, bool exact) {
    std::vector<std::vector<bool>> matches(n + 1, std::vector<bool>(m + 1, false));
    matches[0][0] = true;
    for (size_t j = 1; j <= m; ++j) matches[0][j] = matches[0][j - 1] && pattern[j - 1] == '*';
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            matches[i][j] = pattern[j - 1] == '*'
                                ? matches[i][j - 1] || matches[i - 1][j]
                                : matches[i - 1][j - 1] && same_byte(pattern[j - 1], text[i - 1], exact);
    return matches[n][m];
}

int16_t reference(const unsigned char* text, int16_t n, const unsigned char* pattern, int16_t m,
                  const int16_t* case_sensitive) {
    if (text == nullptr) return -1;
    if (pattern == nullptr) return -2;
    if (n < 0) return -3;
    if (m < 0) return -4;
    const bool exact = case_sensitive != nullptr && *case_sensitive != 0;
    return reference_matches(text, static_cast<size_t>(n), pattern, static_cast<size_t>(m), exact) ? 2 : 0;
}

double backtracking(size_t n, const unsigned char* pattern, size_t m) {
    size_t k = 0;
    for (size_t j = 0; j < m; ++j) k += pattern[j] == '*';
    double calls = 1;
    for (size_t i = 1; i <= k; ++i) calls = calls * static_cast<double>(n + i) / static_cast<double>(i);
    return calls;
}

// The scanners' steps: the zero test first, then the test character.
const char* scan_model(const char* at, int16_t test, bool until, int16_t& flag) {
    const char character = static_cast<char>(test & 0xFF);
    for (flag = 0;; ++at) {
        if (*at == 0) {
            flag = -1;
            return at;
        }
        if ((*at == character) == until) return at;
    }
}

void check_scanners(const uint8_t* text, size_t n, int16_t test) {
    // Exactly sized, zero byte included, so that a read past it is caught.
    std::vector<char> buffer(n + 1, 0);
    std::memcpy(buffer.data(), text, n);
    for (size_t start = 0; start <= n; ++start)
        for (const bool until : {true, false}) {
            char* from = buffer.data() + start;
            int16_t expected_flag = 0;
            const char* expected = scan_model(from, test, until, expected_flag);
            int16_t flag = 99;
            const char* got = until ? EXTSCANUNTIL(from, test, &flag) : EXTSCANWHILE(from, test, &flag);
            if (got != expected || flag != expected_flag) __builtin_trap();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t pattern_length = data[1] % (kMaxPattern + 1);
    if (size - 2 < pattern_length) return 0;
    const size_t text_length = size - 2 - pattern_length;
    if (text_length > kMaxText) return 0;

    // Each at the very end of a heap block, so that a read beyond it is
    // caught, also of an empty one: a block of no bytes would still give one.
    std::vector<unsigned char> pattern_block(1 + pattern_length);
    std::vector<unsigned char> text_block(1 + text_length);
    std::memcpy(pattern_block.data() + 1, data + 2, pattern_length);
    std::memcpy(text_block.data() + 1, data + 2 + pattern_length, text_length);
    const unsigned char* pattern = pattern_block.data() + 1;
    const unsigned char* text = text_block.data() + 1;
    if (backtracking(text_length, pattern, pattern_length) > kMaxBacktracking) return 0;

    const int16_t case_values[] = {0, 0, 1, -7};
    const int16_t* case_sensitive = (flags & 3) == 0 ? nullptr : &case_values[flags & 3];
    const int16_t negative = (flags & 64) ? INT16_MIN : -1;
    // A left-out text or pattern is a null address; an empty one is not.
    const unsigned char* t = (flags & 4) ? nullptr : text;
    const unsigned char* p = (flags & 8) ? nullptr : pattern;
    const int16_t n = (flags & 16) ? negative : static_cast<int16_t>(text_length);
    const int16_t m = (flags & 32) ? negative : static_cast<int16_t>(pattern_length);

    const int16_t got =
        STRINGMATCH(reinterpret_cast<const char*>(t), n, reinterpret_cast<const char*>(p), m, case_sensitive);
    if (got != reference(t, n, p, m, case_sensitive)) __builtin_trap();
    check_scanners(data + 2 + pattern_length, text_length, static_cast<int16_t>((data[0] << 8) | data[1]));
    return 0;
}
