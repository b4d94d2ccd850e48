// PARSER with sets of the fuzzer's choice: the normalised copy is the one a
// plain second construction gives, cut at the end of NORMTEXT, and nothing is
// written past NORMTEXT; the token rows are the words of that copy.
//
// Input: the special-set count, the separator-set count (each at most 7), the
// two sets' bytes, then the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "run/parser.h"

namespace {

constexpr size_t kMaxSet = 7;
constexpr unsigned char kUnwritten = 0xA5;

bool member(char c, const std::string& set) { return set.find(c) != std::string::npos; }

// The copy without a limit, then cut so that its zero byte still fits.
std::string reference_copy(const std::string& text, const std::string& special, const std::string& separators) {
    std::string copy;
    for (const char c : text) {
        if (c == 0) break;
        if (member(c, special))
            copy += std::string{' ', c, ' '};
        else if (member(c, separators))
            copy += ' ';
        else
            copy += c;
    }
    return copy.substr(0, kNormtextBytes - 1);
}

struct Word {
    size_t at, length;
};

std::vector<Word> words_of(const std::string& copy) {
    std::vector<Word> words;
    for (size_t i = 0; i < copy.size() && words.size() < kTokenRows;) {
        if (copy[i] == ' ') {
            ++i;
            continue;
        }
        const size_t end = std::min(copy.find(' ', i), copy.size());
        words.push_back({i, end - i});
        i = end;
    }
    return words;
}

bool untouched(const void* bytes, size_t count) {
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
        if (b[i] != kUnwritten) return false;
    return true;
}

void check(bool holds) {
    if (!holds) __builtin_trap();
}

void check_rows(const TokenArea& area, const std::string& copy) {
    const std::vector<Word> words = words_of(copy);
    const char* const end = area.NORMTEXT + copy.size();
    for (size_t k = 0; k < kTokenRows; ++k) {
        const TOKEN& row = area.TOKENS[k];
        // The bytes between START and LEN belong to nobody: never written.
        const unsigned char* pad = reinterpret_cast<const unsigned char*>(&row.LEN) + sizeof row.LEN;
        check(untouched(pad, static_cast<size_t>(reinterpret_cast<const unsigned char*>(&row + 1) - pad)));
        if (k < words.size()) {
            check(row.START == area.NORMTEXT + words[k].at);
            check(row.LEN == static_cast<int16_t>(words[k].length));
        } else if (k == words.size()) {
            check(row.START == end && row.LEN == 0);
        } else {
            check(untouched(&row.START, sizeof row.START) && row.LEN == 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t special_length = data[0] % (kMaxSet + 1);
    const size_t separators_length = data[1] % (kMaxSet + 1);
    if (size - 2 < special_length + separators_length) return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const std::string special(bytes, special_length);
    const std::string separators(bytes + special_length, separators_length);
    const size_t text_length = size - 2 - special_length - separators_length;
    if (text_length > INT16_MAX) return 0;
    const std::string text(bytes + special_length + separators_length, text_length);

    // Exactly sized, so that any byte beyond the area is caught; a set of
    // count 0 is handed real bytes, which must not count as members.
    auto area = std::make_unique<TokenArea>();
    std::memset(area.get(), kUnwritten, sizeof *area);
    const std::unique_ptr<char[]> text_copy(new char[text_length]);
    std::memcpy(text_copy.get(), text.data(), text_length);
    const char* special_set = special_length ? special.data() : bytes;
    const char* separator_set = separators_length ? separators.data() : bytes;

    PARSER(text_copy.get(), static_cast<int16_t>(text_length), area.get(), special_set,
           static_cast<int16_t>(special_length), separator_set, static_cast<int16_t>(separators_length));

    // A copy that equals the reference up to its zero byte inside NORMTEXT was
    // written in order and ended there: nothing went past NORMTEXT.
    const std::string copy = reference_copy(text, special, separators);
    check(std::memcmp(area->NORMTEXT, copy.data(), copy.size()) == 0);
    check(area->NORMTEXT[copy.size()] == 0);
    check(std::memcmp(text_copy.get(), text.data(), text_length) == 0);
    check_rows(*area, copy);
    return 0;
}
