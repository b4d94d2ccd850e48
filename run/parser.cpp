// The parameter tokenizer PARSER: the normalised copy of the parameter text
// and its table of words. Uses the scanners only.
#include "run/parser.h"

#include "text/scan.h"

namespace {

constexpr char kBlank = ' ';

// PARSER's parameters, as FORMATPARSESTRING reads them.
struct ParserArgs {
    const char* text;
    int16_t text_length;
    TokenArea* area;
    const char* special;
    int16_t special_length;
    const char* separators;
    int16_t separators_length;
};

// -1 when the character is one of the first `count` bytes of the set.
int16_t CHARACTERKNOWN(const char* character, const char* set, int16_t count) {
    const unsigned char wanted = static_cast<unsigned char>(*character);
    for (int16_t k = 0; k < count; ++k)
        if (static_cast<unsigned char>(set[k]) == wanted) return -1;
    return 0;
}

// Stores the byte unless the copy is full; the copy ends at `full`, which
// keeps the last byte of NORMTEXT for the zero byte.
char* put_byte(char* out, const char* full, char byte) {
    if (out == full) return out;
    *out = byte;
    return out + 1;
}

void FORMATPARSESTRING(const ParserArgs& args) {
    char* out = args.area->NORMTEXT;
    const char* const full = args.area->NORMTEXT + kNormtextBytes - 1;
    for (int16_t k = 0; k < args.text_length && out != full; ++k) {
        const char* character = args.text + k;
        if (*character == 0) break;
        if (CHARACTERKNOWN(character, args.special, args.special_length)) {
            out = put_byte(put_byte(put_byte(out, full, kBlank), full, *character), full, kBlank);
        } else if (CHARACTERKNOWN(character, args.separators, args.separators_length)) {
            out = put_byte(out, full, kBlank);
        } else {
            out = put_byte(out, full, *character);
        }
    }
    *out = 0;
}

// The word at or after `scan`: its first byte, and its length in `len` (0 and
// the zero byte's address when no word is left).
char* PARSE(char* scan, int16_t* len) {
    *len = 0;
    int16_t at_end = 0;
    char* word = EXTSCANWHILE(scan, kBlank, &at_end);
    if (at_end) return word;
    const char* end = EXTSCANUNTIL(word, kBlank, nullptr);
    *len = static_cast<int16_t>(end - word);
    return word;
}

} // namespace

void PARSER(const char* text, int16_t text_length, TokenArea* area, const char* special, int16_t special_length,
            const char* separators, int16_t separators_length) {
    FORMATPARSESTRING({text, text_length, area, special, special_length, separators, separators_length});
    TOKEN* rows = area->TOKENS;
    rows[0].START = PARSE(area->NORMTEXT, &rows[0].LEN);
    for (int16_t k = 1; k < kTokenRows; ++k) {
        const TOKEN& previous = rows[k - 1];
        if (previous.LEN == 0)
            rows[k].LEN = 0;
        else
            rows[k].START = PARSE(previous.START + previous.LEN, &rows[k].LEN);
    }
}
