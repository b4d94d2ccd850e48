#include "run/parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

struct Sets {
    std::string special;
    std::string separators;
};

const Sets RUN_SETS{"", ","}; // the sets the main procedure passes

class Parser : public ::testing::Test {
protected:
    Parser() { std::memset(&area, 'Q', sizeof area); }

    void parse(const std::string& text, const Sets& sets = RUN_SETS) {
        parse(text, static_cast<int16_t>(text.size()), sets);
    }
    void parse(const std::string& text, int16_t length, const Sets& sets) {
        PARSER(text.data(), length, &area, sets.special.data(),
               static_cast<int16_t>(sets.special.size()), sets.separators.data(),
               static_cast<int16_t>(sets.separators.size()));
    }

    // The words of the filled rows; every row after the first empty one must
    // be empty too.
    std::vector<std::string> words() const {
        std::vector<std::string> found;
        int k = 0;
        for (; k < TOKEN_ROWS && area.TOKENS[k].LEN != 0; ++k) {
            const TOKEN& row = area.TOKENS[k];
            EXPECT_GE(row.START, area.NORMTEXT);
            EXPECT_LE(row.START + row.LEN, area.NORMTEXT + NORMTEXT_BYTES - 1);
            found.emplace_back(row.START, static_cast<size_t>(row.LEN));
        }
        for (; k < TOKEN_ROWS; ++k) EXPECT_EQ(area.TOKENS[k].LEN, 0) << "row " << k;
        return found;
    }

    TOKENAREA_T area;
};

struct TokenCase {
    const char* title;
    std::string text;
    Sets sets;
    std::vector<std::string> words;
};

const std::vector<TokenCase> TOKEN_CASES = {
    {"file and keyword", "FILE1,FILECHAIN", RUN_SETS, {"FILE1", "FILECHAIN"}},
    {"blanks around the comma", "FILE1 , FILECHAIN", RUN_SETS, {"FILE1", "FILECHAIN"}},
    {"runs of separators", "FILE1,, ,  ,FILECHAIN", RUN_SETS, {"FILE1", "FILECHAIN"}},
    {"blank alone separates", "FILE1 FILECHAIN", RUN_SETS, {"FILE1", "FILECHAIN"}},
    {"leading and trailing separators", " ,,A, ", RUN_SETS, {"A"}},
    {"help option", "-H", RUN_SETS, {"-H"}},
    {"three words", "A,B,C", RUN_SETS, {"A", "B", "C"}},
    {"empty text", "", RUN_SETS, {}},
    {"separators only", " , ,, ", RUN_SETS, {}},
    {"lower case kept", "strtcold,filechain", RUN_SETS, {"strtcold", "filechain"}},
    {"special set apart", "A=B", {"=", ","}, {"A", "=", "B"}},
    {"special twice", "A==B", {"=", ","}, {"A", "=", "=", "B"}},
    {"special wins over separator", "A=B", {"=", ",="}, {"A", "=", "B"}},
    {"bytes after the zero byte ignored", "ABC\0DEF GH"s, RUN_SETS, {"ABC"}},
    {"bytes above 127 are ordinary", "\xE9T\xE9,X", RUN_SETS, {"\xE9T\xE9", "X"}},
};

TEST_F(Parser, SplitsTextIntoRows) {
    for (const TokenCase& c : TOKEN_CASES) {
        SCOPED_TRACE(c.title);
        parse(c.text, c.sets);
        EXPECT_EQ(words(), c.words);
    }
}

TEST_F(Parser, SetCountLimitsTheMembers) {
    const Sets sets{"=", ",;"};
    PARSER("A=B;C,D", 7, &area, sets.special.data(), 0, sets.separators.data(), 1);
    EXPECT_EQ(words(), (std::vector<std::string>{"A=B;C", "D"}));
}

TEST_F(Parser, NormalisedCopyEndsWithZeroByte) {
    parse("A,=B", {"=", ","});
    EXPECT_STREQ(area.NORMTEXT, "A  = B");
}

TEST_F(Parser, ZeroByteInTheTextEndsTheCopy) {
    parse("ABC\0DEF GH"s);
    EXPECT_EQ(std::string(area.NORMTEXT, 5), "ABC\0Q"s);
}

TEST_F(Parser, EmptyTextLeavesRowZeroAtTheZeroByte) {
    parse("");
    EXPECT_EQ(area.NORMTEXT[0], 0);
    EXPECT_EQ(area.TOKENS[0].START, area.NORMTEXT);
    EXPECT_EQ(area.TOKENS[0].LEN, 0);
}

TEST_F(Parser, NoWordLeftPointsAtTheEndingZeroByte) {
    parse(" ,, ");
    EXPECT_EQ(area.TOKENS[0].START, area.NORMTEXT + 4);
    parse("A B ");
    EXPECT_EQ(area.TOKENS[2].START, area.NORMTEXT + 4);
    EXPECT_EQ(*area.TOKENS[2].START, 0);
}

TEST_F(Parser, LengthEndsTheText) {
    parse("AB,CD,EF", 4, RUN_SETS);
    EXPECT_EQ(words(), (std::vector<std::string>{"AB", "C"}));
}

TEST_F(Parser, WordsBeyondTheFiftiethAreDropped) {
    std::string text;
    for (int k = 0; k < 55; ++k) text += "W" + std::to_string(k) + ",";
    parse(text);
    const std::vector<std::string> found = words();
    ASSERT_EQ(found.size(), 50u);
    EXPECT_EQ(found.front(), "W0");
    EXPECT_EQ(found.back(), "W49");
}

struct LimitCase {
    const char* title;
    std::string text;
    Sets sets;
    std::vector<size_t> lengths; // of the words kept
};

const std::vector<LimitCase> LIMIT_CASES = {
    {"text that just fits", std::string(1023, 'A'), RUN_SETS, {1023}},
    {"one byte too many", std::string(1024, 'A'), RUN_SETS, {1023}},
    {"far too long", std::string(5000, 'A'), RUN_SETS, {1023}},
    {"last word cut", std::string(1000, 'A') + "," + std::string(100, 'B'), RUN_SETS, {1000, 22}},
    {"special character does not fit", std::string(1022, 'A') + "=", {"=", ","}, {1022}},
    {"special characters only", std::string(400, '='), {"=", ","}, std::vector<size_t>(50, 1)},
};

TEST_F(Parser, CopyIsCutAtTheLimit) {
    for (const LimitCase& c : LIMIT_CASES) {
        SCOPED_TRACE(c.title);
        std::memset(&area, 'Q', sizeof area);
        parse(c.text.substr(0, 32767), c.sets);
        EXPECT_EQ(area.NORMTEXT[NORMTEXT_BYTES - 1], 0);
        std::vector<size_t> lengths;
        for (const std::string& word : words()) lengths.push_back(word.size());
        EXPECT_EQ(lengths, c.lengths);
    }
}

} // namespace
