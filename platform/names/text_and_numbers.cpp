// Text and numbers: the upshift of names and texts, STRING_UPSHIFT_ and
// DNUMOUT.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "names/names.h"
#include "names/text_and_numbers.h"
#include "platform/guardian.h"

std::string platform::upshifted(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upshifted(c);
    return result;
}

// A text cut at out_max is 21: the caller gets less than it handed in.
int16_t STRING_UPSHIFT_(const char* in, int16_t in_length, char* out, int16_t out_max, int16_t* out_length) {
    const int16_t n = std::max<int16_t>(0, std::min(in_length, out_max));
    for (int16_t i = 0; i < n; ++i) out[i] = platform::upshifted(in[i]);
    *out_length = n;
    return n == in_length ? 0 : file_error::kIllegalCount;
}

// Bases 2 to 10; another base writes nothing. A negative value takes a '-'
// before its zero fill. A number wider than the width keeps its low-order
// digits, and a sign that finds no room is dropped.
int16_t DNUMOUT(char* buffer, int32_t value, int16_t base, const int16_t* width) {
    if (base < 2 || base > 10) return 0;
    char digits[32]; // 32 binary digits, lowest first
    int16_t n = 0;
    int64_t rest = value < 0 ? -static_cast<int64_t>(value) : value;
    do {
        digits[n++] = static_cast<char>('0' + rest % base);
        rest /= base;
    } while (rest > 0);
    const int16_t sign = value < 0 ? int16_t{1} : int16_t{0};
    const int16_t total = width == nullptr ? static_cast<int16_t>(sign + n) : std::max<int16_t>(*width, 0);
    const int16_t shown = std::min(n, total);
    int16_t at = 0;
    if (sign == 1 && sign + n <= total) buffer[at++] = '-';
    while (at < total - shown) buffer[at++] = '0';
    for (int16_t i = shown - 1; i >= 0; --i) buffer[at++] = digits[i];
    return total;
}
