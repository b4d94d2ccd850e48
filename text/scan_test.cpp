#include "text/scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;

namespace {

// The bytes at the very end of a heap block, so that the sanitizer catches a
// read past the last one, also of no bytes: a block of none would still give
// one.
class ExactCopy {
public:
    explicit ExactCopy(const std::string& bytes) : block_(new char[1 + bytes.size()]) {
        std::memcpy(get(), bytes.data(), bytes.size());
    }
    char* get() const { return block_.get() + 1; }

private:
    std::unique_ptr<char[]> block_;
};

ExactCopy exact_copy(const std::string& bytes) { return ExactCopy(bytes); }

enum class Scanner { kUntil, kWhile };

struct ScanCase {
    const char* title;
    Scanner scanner;
    std::string buffer; // ends with its zero byte
    int16_t test;
    size_t start;
    size_t stop;
    int16_t flag;
};

const ScanCase kScanCases[] = {
    {"while over blanks to a letter", Scanner::kWhile, "   A\0"s, ' ', 0, 3, 0},
    {"while over blanks to the end", Scanner::kWhile, "   \0"s, ' ', 0, 3, -1},
    {"until started on a blank", Scanner::kUntil, "A B\0"s, ' ', 1, 1, 0},
    {"until to the next blank", Scanner::kUntil, "OBEY X\0"s, ' ', 0, 4, 0},
    {"until without a blank", Scanner::kUntil, "OBEY\0"s, ' ', 1, 4, -1},
    {"until started on the zero byte", Scanner::kUntil, "\0"s, ' ', 0, 0, -1},
    {"while started on the zero byte", Scanner::kWhile, "\0"s, ' ', 0, 0, -1},
    {"until for the zero character", Scanner::kUntil, "AB\0"s, 0, 0, 2, -1},
    {"while for the zero character", Scanner::kWhile, "AB\0"s, 0, 0, 0, 0},
    {"until, word of two blanks", Scanner::kUntil, "AB C\0"s, 0x2020, 0, 2, 0},
    {"while, word of two blanks", Scanner::kWhile, "  C\0"s, 0x2020, 0, 2, 0},
    {"only the low byte counts", Scanner::kUntil, "AB C\0"s, 0x4120, 0, 2, 0},
    {"bytes above 127", Scanner::kUntil, "A\xE9Z\0"s, 0xE9, 0, 1, 0},
};

char* scan(Scanner scanner, char* start, int16_t test, int16_t* flag) {
    return scanner == Scanner::kUntil ? EXTSCANUNTIL(start, test, flag) : EXTSCANWHILE(start, test, flag);
}

TEST(Scanners, StopWhereAndWithTheFlagTheCaseSays) {
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.title);
        auto buffer = exact_copy(c.buffer);
        int16_t flag = 99;
        EXPECT_EQ(scan(c.scanner, buffer.get() + c.start, c.test, &flag), buffer.get() + c.stop);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(scan(c.scanner, buffer.get() + c.start, c.test, nullptr), buffer.get() + c.stop);
    }
}

// The scanners as their steps read: one byte at a time, the zero test first.
const char* scan_model(Scanner scanner, const char* at, int16_t test, int16_t& flag) {
    const char character = static_cast<char>(test & 0xFF);
    for (flag = 0;; ++at) {
        if (*at == 0) {
            flag = -1;
            return at;
        }
        if ((*at == character) == (scanner == Scanner::kUntil)) return at;
    }
}

// Random buffers of every length up to 40, each ending with its zero byte and
// made of few distinct bytes so that runs and stops come often; every start,
// so that the stopping byte falls at every place of the scanners' rounds.
TEST(Scanners, AgreeWithTheirModelFromEveryStart) {
    std::mt19937 random(20240611);
    const char bytes[] = {' ', ' ', ' ', 'A', 'A', '\0', '\xE9'};
    std::uniform_int_distribution<size_t> pick(0, sizeof bytes - 1);
    const int16_t tests[] = {' ', 0x2020, 'A', 0, 0x4100, static_cast<int16_t>(0xFFE9)};
    for (size_t size = 1; size <= 40; ++size)
        for (int round = 0; round < 20; ++round) {
            std::string content(size, 0);
            for (size_t i = 0; i + 1 < size; ++i) content[i] = bytes[pick(random)];
            auto buffer = exact_copy(content);
            for (size_t start = 0; start < size; ++start)
                for (const Scanner scanner : {Scanner::kUntil, Scanner::kWhile})
                    for (const int16_t test : tests) {
                        int16_t expected_flag = 0;
                        const char* expected = scan_model(scanner, buffer.get() + start, test, expected_flag);
                        int16_t flag = 99;
                        ASSERT_EQ(scan(scanner, buffer.get() + start, test, &flag), expected)
                            << testing::PrintToString(content) << " from " << start << " test " << test;
                        ASSERT_EQ(flag, expected_flag);
                        ASSERT_EQ(scan(scanner, buffer.get() + start, test, nullptr), expected);
                    }
        }
}

struct MatchCase {
    std::string text;
    std::string pattern;
    const int16_t* case_sensitive;
    int16_t result;
};

const int16_t kExact = 1;
const int16_t kFolding = 0;

const MatchCase kMatchCases[] = {
    {"", "", nullptr, 2},           {"A", "", nullptr, 0},           {"", "*", nullptr, 2},
    {"ANY TEXT", "*", nullptr, 2},  {"o ", "O ", nullptr, 2},        {"o ", "O ", &kFolding, 2},
    {"o ", "O ", &kExact, 0},       {"O ", "O ", &kExact, 2},        {"O", "O ", nullptr, 0},
    {"B", "AB", nullptr, 0},        {"O\0"s, "O ", nullptr, 0},      {"obEy ", "OBEY ", nullptr, 2},
    {"OBEYX", "OBEY ", nullptr, 0}, {"XOBEY ", "OBEY ", nullptr, 0}, {"XAB", "?AB", nullptr, 2},
    {"xab", "?AB", nullptr, 2},     {"xab", "?AB", &kExact, 0},      {"AB", "A*B", nullptr, 2},
    {"AXYB", "A*B", nullptr, 2},    {"AXYC", "A*B", nullptr, 0},     {"XAB", "A*B", nullptr, 0},
    {"ABAB", "*AB", nullptr, 2},    {"ABXAB", "A*B*B", nullptr, 2},  {"ABC", "*?", nullptr, 2},
    {"", "?", nullptr, 0},          {"", "**", nullptr, 2},          {"*", "A", nullptr, 0},
    {"?", "?", nullptr, 2},         {"@", "`", nullptr, 0},          {"[", "{", nullptr, 0},
    {"z", "Z", nullptr, 2},         {"\xE1", "\xC1", nullptr, 0},
};

TEST(Stringmatch, WholeTextAgainstWholePattern) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE("text \"" + c.text + "\" pattern \"" + c.pattern + "\"");
        auto text = exact_copy(c.text);
        auto pattern = exact_copy(c.pattern);
        EXPECT_EQ(STRINGMATCH(text.get(), static_cast<int16_t>(c.text.size()), pattern.get(),
                              static_cast<int16_t>(c.pattern.size()), c.case_sensitive),
                  c.result);
    }
}

// Every pair of bytes, one-byte pattern against one-byte text, folding: equal
// bytes, a question mark, or two letters (with bit 32 cleared, 'A' to 'Z')
// exactly 32 apart.
TEST(Stringmatch, FoldingMatchesEveryByteByTheThreeTests) {
    auto letter = [](int byte) { return (byte & 223) >= 'A' && (byte & 223) <= 'Z'; };
    for (int p = 0; p < 256; ++p) {
        if (p == '*') continue; // matches every text, tested above
        for (int t = 0; t < 256; ++t) {
            const bool folded = letter(p) && letter(t) && (p - t == 32 || t - p == 32);
            const int16_t expected = p == t || p == '?' || folded ? 2 : 0;
            const char text = static_cast<char>(t);
            const char pattern = static_cast<char>(p);
            ASSERT_EQ(STRINGMATCH(&text, 1, &pattern, 1, nullptr), expected) << "p " << p << " t " << t;
        }
    }
}

bool model_pair(char p, char t, bool exact) {
    const auto letter = [](char c) { return (c & 223) >= 'A' && (c & 223) <= 'Z'; };
    return p == '?' || p == t || (!exact && letter(p) && letter(t) && (p ^ t) == 32);
}

// Whole text against whole pattern, worked out from the front: the other way
// round from MATCH, which works from the ends.
bool match_model(std::string_view text, std::string_view pattern, bool exact) {
    if (pattern.empty()) return text.empty();
    if (pattern[0] == '*')
        return match_model(text, pattern.substr(1), exact) ||
               (!text.empty() && match_model(text.substr(1), pattern, exact));
    return !text.empty() && model_pair(pattern[0], text[0], exact) &&
           match_model(text.substr(1), pattern.substr(1), exact);
}

// Every text and every pattern of up to three bytes out of six that tell the
// cases apart: a letter in both cases, two bytes 32 apart that are no
// letters, and the two wildcards.
TEST(Stringmatch, AgreesWithAModelOverEveryShortTextAndPattern) {
    const std::string alphabet = "Aa@`*?";
    std::vector<std::string> strings{""};
    for (size_t from = 0; strings[from].size() < 3; ++from)
        for (const char c : alphabet) strings.push_back(strings[from] + c);
    std::vector<ExactCopy> copies;
    for (const std::string& s : strings) copies.push_back(exact_copy(s));
    for (size_t p = 0; p < strings.size(); ++p)
        for (size_t t = 0; t < strings.size(); ++t)
            for (const int16_t* case_sensitive : {static_cast<const int16_t*>(nullptr), &kExact}) {
                const bool matches = match_model(strings[t], strings[p], case_sensitive != nullptr);
                ASSERT_EQ(STRINGMATCH(copies[t].get(), static_cast<int16_t>(strings[t].size()), copies[p].get(),
                                      static_cast<int16_t>(strings[p].size()), case_sensitive),
                          matches ? 2 : 0)
                    << "text \"" << strings[t] << "\" pattern \"" << strings[p] << "\"";
            }
}

TEST(Stringmatch, FirstFailingArgumentDecides) {
    const char* text = "A";
    const char* pattern = "A";
    EXPECT_EQ(STRINGMATCH(nullptr, -1, nullptr, -1, nullptr), -1);
    EXPECT_EQ(STRINGMATCH(text, -1, nullptr, -1, nullptr), -2);
    EXPECT_EQ(STRINGMATCH(text, -1, pattern, -1, nullptr), -3);
    EXPECT_EQ(STRINGMATCH(text, 1, pattern, -1, nullptr), -4);
}

TEST(Stringmatch, AsteriskTriesEveryRunOfALongText) {
    const std::string text(32767, 'A');
    EXPECT_EQ(STRINGMATCH(text.data(), 32767, "*A", 2, nullptr), 2);
    EXPECT_EQ(STRINGMATCH(text.data(), 32767, "B*", 2, nullptr), 0);
}

} // namespace
