// The parameter tokenizer: a normalised copy of the text and a table of its
// words.
#pragma once

#include <cstdint>

constexpr int16_t kNormtextBytes = 1024;
constexpr int16_t kTokenRows = 50;

struct TOKEN {
    char* START; // first byte of the word, inside NORMTEXT
    int16_t LEN; // 0: the row holds no word
};

struct TokenArea {
    char NORMTEXT[kNormtextBytes];
    TOKEN TOKENS[kTokenRows];
};

// Splits `text` into `area`: separators become blanks, special characters are
// set apart by blanks, and the blank-delimited words fill the rows in order.
void PARSER(const char* text, int16_t text_length, TokenArea* area, const char* special, int16_t special_length,
            const char* separators, int16_t separators_length);
