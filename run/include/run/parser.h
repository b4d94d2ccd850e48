// The parameter tokenizer: a normalised copy of the text and a table of its
// words.
#pragma once

#include <cstdint>

constexpr int16_t NORMTEXT_BYTES = 1024;
constexpr int16_t TOKEN_ROWS = 50;

struct TOKEN {
    char* START; // first byte of the word, inside NORMTEXT
    int16_t LEN; // 0: the row holds no word
};

struct TOKENAREA_T {
    char NORMTEXT[NORMTEXT_BYTES];
    TOKEN TOKENS[TOKEN_ROWS];
};

// Splits `text` into `area`: separators become blanks, special characters are
// set apart by blanks, and the blank-delimited words fill the rows in order.
void PARSER(const char* text, int16_t textlen, TOKENAREA_T* area, const char* special,
            int16_t speciallen, const char* separators, int16_t separatorlen);
