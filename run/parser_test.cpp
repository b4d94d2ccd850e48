/*
 * Runs PARSER over short texts and checks the normalised copy and the table of words it leaves in
 * a TokenArea. The fixture fills the area with a non-zero byte, parse() hands over the text and
 * the two sets with explicit lengths, and words() turns the rows back into strings while checking
 * their bounds. Two tables drive the splitting and the size limits; the other tests look at START,
 * NORMTEXT and the counts more directly.
 */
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

const Sets kRunSets{"", ","}; // the sets the main procedure passes

class Parser : public ::testing::Test {
protected:
    // The fill makes each LEN and each byte of the copy non-zero beforehand, so a zero found later
    // was written by PARSER.
    Parser() { std::memset(&area, 'Q', sizeof area); }

    // Takes the length from the string's size, so a zero byte inside the text does not shorten
    // what PARSER is given.
    void parse(const std::string& text, const Sets& sets = kRunSets) {
        parse(text, static_cast<int16_t>(text.size()), sets);
    }
    void parse(const std::string& text, int16_t length, const Sets& sets) {
        PARSER(text.data(), length, &area, sets.special.data(), static_cast<int16_t>(sets.special.size()),
               sets.separators.data(), static_cast<int16_t>(sets.separators.size()));
    }

    // The words of the filled rows; every row after the first empty one must
    // be empty too.
    std::vector<std::string> words() const {
        std::vector<std::string> found;
        int k = 0;
        for (; k < kTokenRows && area.TOKENS[k].LEN != 0; ++k) {
            const TOKEN& row = area.TOKENS[k];
            EXPECT_GE(row.START, area.NORMTEXT);
            // A word ends at offset 1023 at the latest, since that last byte is kept for the zero
            // byte.
            EXPECT_LE(row.START + row.LEN, area.NORMTEXT + kNormtextBytes - 1);
            found.emplace_back(row.START, static_cast<size_t>(row.LEN));
        }
        // k goes on from the first empty row. START is not looked at here, because PARSER sets
        // only LEN in the rows after that one.
        for (; k < kTokenRows; ++k) EXPECT_EQ(area.TOKENS[k].LEN, 0) << "row " << k;
        return found;
    }

    TokenArea area;
};

struct TokenCase {
    const char* title;
    std::string text;
    Sets sets;
    std::vector<std::string> words;
};

// The s suffix keeps the bytes behind the zero byte in the string; a plain literal would be cut
// there.
const std::vector<TokenCase> kTokenCases = {
    {"file and keyword", "FILE1,FILECHAIN", kRunSets, {"FILE1", "FILECHAIN"}},
    {"blanks around the comma", "FILE1 , FILECHAIN", kRunSets, {"FILE1", "FILECHAIN"}},
    {"runs of separators", "FILE1,, ,  ,FILECHAIN", kRunSets, {"FILE1", "FILECHAIN"}},
    {"blank alone separates", "FILE1 FILECHAIN", kRunSets, {"FILE1", "FILECHAIN"}},
    {"leading and trailing separators", " ,,A, ", kRunSets, {"A"}},
    {"help option", "-H", kRunSets, {"-H"}},
    {"three words", "A,B,C", kRunSets, {"A", "B", "C"}},
    {"empty text", "", kRunSets, {}},
    {"separators only", " , ,, ", kRunSets, {}},
    {"lower case kept", "strtcold,filechain", kRunSets, {"strtcold", "filechain"}},
    {"special set apart", "A=B", {"=", ","}, {"A", "=", "B"}},
    {"special twice", "A==B", {"=", ","}, {"A", "=", "=", "B"}},
    {"special wins over separator", "A=B", {"=", ",="}, {"A", "=", "B"}},
    {"bytes after the zero byte ignored", "ABC\0DEF GH"s, kRunSets, {"ABC"}},
    {"bytes above 127 are ordinary", "\xE9T\xE9,X", kRunSets, {"\xE9T\xE9", "X"}},
};

TEST_F(Parser, SplitsTextIntoRows) {
    for (const TokenCase& c : kTokenCases) {
        SCOPED_TRACE(c.title);
        // The area is not refilled between cases, so PARSER must also clear rows that a case with
        // more words left filled.
        parse(c.text, c.sets);
        EXPECT_EQ(words(), c.words);
    }
}

TEST_F(Parser, SetCountLimitsTheMembers) {
    const Sets sets{"=", ",;"};
    // The counts 0 and 1 leave = and ; out of the sets although the strings hold them, so only the
    // comma splits.
    PARSER("A=B;C,D", 7, &area, sets.special.data(), 0, sets.separators.data(), 1);
    EXPECT_EQ(words(), (std::vector<std::string>{"A=B;C", "D"}));
}

TEST_F(Parser, NormalisedCopyEndsWithZeroByte) {
    parse("A,=B", {"=", ","});
    // The comma gives one blank and = gives blank, =, blank: two blanks before it, one after.
    EXPECT_STREQ(area.NORMTEXT, "A  = B");
}

TEST_F(Parser, ZeroByteInTheTextEndsTheCopy) {
    parse("ABC\0DEF GH"s);
    // The Q after the zero byte is the fixture's fill, so nothing was written past the end of the
    // copy.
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
    // The words at offsets 0 and 2 fill rows 0 and 1; row 2 is the first empty row and the last
    // whose START is set.
    EXPECT_EQ(area.TOKENS[2].START, area.NORMTEXT + 4);
    EXPECT_EQ(*area.TOKENS[2].START, 0);
}

TEST_F(Parser, LengthEndsTheText) {
    parse("AB,CD,EF", 4, kRunSets);
    EXPECT_EQ(words(), (std::vector<std::string>{"AB", "C"}));
}

TEST_F(Parser, WordsBeyondTheFiftiethAreDropped) {
    std::string text;
    // These 55 words with their commas take 210 bytes, far below the copy's limit, so it is the
    // row count that drops W50 to W54.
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

// 1023 bytes fit before the zero byte. 1000 As and a blank leave room for 22 Bs. After 1022 As,
// the blank set before = takes the last place and = is lost. 400 = signs would need 1200 bytes;
// 341 fit, and the 50 rows run out first.
const std::vector<LimitCase> kLimitCases = {
    {"text that just fits", std::string(1023, 'A'), kRunSets, {1023}},
    {"one byte too many", std::string(1024, 'A'), kRunSets, {1023}},
    {"far too long", std::string(5000, 'A'), kRunSets, {1023}},
    {"last word cut", std::string(1000, 'A') + "," + std::string(100, 'B'), kRunSets, {1000, 22}},
    {"special character does not fit", std::string(1022, 'A') + "=", {"=", ","}, {1022}},
    {"special characters only", std::string(400, '='), {"=", ","}, std::vector<size_t>(50, 1)},
};

TEST_F(Parser, CopyIsCutAtTheLimit) {
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.title);
        // The fixture is built once per test, so without this the zero at offset 1023 could be
        // left from an earlier case.
        std::memset(&area, 'Q', sizeof area);
        // 32767 is the largest length an int16_t holds; parse() narrows the size to that type.
        parse(c.text.substr(0, 32767), c.sets);
        EXPECT_EQ(area.NORMTEXT[kNormtextBytes - 1], 0);
        std::vector<size_t> lengths;
        for (const std::string& word : words()) lengths.push_back(word.size());
        EXPECT_EQ(lengths, c.lengths);
    }
}

} // namespace
