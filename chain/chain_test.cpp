#include "chain/chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/guardian.h"
#include "support/sandbox.h"

namespace {

// With defaults $SYSTEM.STARTUP on \PROD, the name `a` is the host file
// <root>/G/system/startup/a.
const std::string SUBVOLUME = "G/system/startup/";
const std::string FULL = "\\PROD.$SYSTEM.STARTUP.";

constexpr int16_t ERRNAME_BYTES = 36;
constexpr char UNTOUCHED = '#';

using Files = std::vector<std::pair<std::string, std::string>>;

struct Listing {
    std::vector<std::string> lines;
    int16_t result = 0;
};

// A fresh tree in its own sandbox, and the caller's side of the reader.
class Reader {
public:
    Reader() {
        box.mkdir(SUBVOLUME);
        // Stale bytes everywhere, as a stack that was used before would hold.
        std::memset(&stack, 'Q', sizeof stack);
        stack.LEVEL = -1;
        stack.CAPACITY = MAX_CHAINED_FILES;
        std::memset(line, UNTOUCHED, sizeof line);
        std::memset(errname, UNTOUCHED, sizeof errname);
    }

    void write(const Files& files) const {
        for (const auto& [name, content] : files) box.write(SUBVOLUME + name, content);
    }

    int16_t next(const std::string& top) {
        const int16_t result =
            READOBEYFILE(top.data(), static_cast<int16_t>(top.size()), line, LINE_BYTES, &linelen,
                         &stack, errname, &errmax, &errlen);
        if (result == 0)
            for (int k = 0; k <= stack.LEVEL; ++k) opened.insert(stack.ENTRIES[k].FNUM);
        return result;
    }

    Listing list(const std::string& top) {
        Listing listing;
        while ((listing.result = next(top)) == 0) listing.lines.emplace_back(line, linelen);
        return listing;
    }

    std::string reported() const { return std::string(errname, static_cast<size_t>(errlen)); }

    // No entry up to LEVEL is open, and the platform refuses to read any file
    // number that the listing used.
    void expect_all_closed() const {
        for (int k = 0; k <= stack.LEVEL; ++k)
            EXPECT_EQ(stack.ENTRIES[k].FNUM, -1) << "level " << k;
        for (int16_t fnum : opened) {
            char buffer[LINE_BYTES];
            int16_t length = 0;
            EXPECT_NE(READEDIT(fnum, nullptr, buffer, LINE_BYTES - 1, &length), 0)
                << "file number " << fnum << " still open";
        }
    }

    testsupport::Sandbox box;
    FILESTACK stack;
    char line[LINE_BYTES + 1]; // one guard byte behind the buffer
    int16_t linelen = -1;
    char errname[ERRNAME_BYTES + 1];
    int16_t errmax = ERRNAME_BYTES;
    int16_t errlen = -1;
    std::set<int16_t> opened;
};

struct ChainCase {
    const char* title;
    Files files;
    std::string top;
    std::vector<std::string> lines;
    int16_t result;
    int16_t level;
    std::optional<std::string> errname; // checked when given
};

// f0 to f9, each calling the next between two lines of its own; f9 holds
// `deepest`.
Files ten_levels(const std::string& deepest) {
    Files files;
    for (int k = 0; k < 9; ++k)
        files.emplace_back("f" + std::to_string(k), std::to_string(k) + " before\nO f" +
                                                        std::to_string(k + 1) + "\n" +
                                                        std::to_string(k) + " after\n");
    files.emplace_back("f9", deepest);
    return files;
}

std::vector<std::string> ten_levels_lines(bool afterwards) {
    std::vector<std::string> lines;
    for (int k = 0; k < 9; ++k) lines.push_back(std::to_string(k) + " before");
    lines.push_back("deep");
    if (afterwards)
        for (int k = 8; k >= 0; --k) lines.push_back(std::to_string(k) + " after");
    return lines;
}

const std::string LONG_NAME(40, 'N');

const std::vector<ChainCase> CHAIN_CASES = {
    {"nested file, then the rest of the parent", {{"a", "a1\nO b\na2\n"}, {"b", "b1\nb2\n"}},
     "a", {"a1", "b1", "b2", "a2"}, CHAIN_END, -1, {}},
    {"command words in any case, after blanks",
     {{"a", "obey b\nObey b\n  o b\nO b\nOBEY b\n\tO b\n"}, {"b", "b\n"}}, "a",
     {"b", "b", "b", "b", "b", "\tO b"}, CHAIN_END, -1, {}},
    {"lines that are no commands",
     {{"a", "O\nOBEY\n  o\nOBEYX b\nO,X b\nOB b\nXO b\n"}, {"b", "b\n"}}, "a",
     {"O", "OBEY", "  o", "OBEYX b", "O,X b", "OB b", "XO b"}, CHAIN_END, -1, {}},
    {"empty lines, blank lines, leading blanks", {{"a", "\n   \n  lead\n\n"}}, "a",
     {"", "   ", "  lead", ""}, CHAIN_END, -1, {}},
    {"any blanks before the name, words after it ignored",
     {{"a", "O    b   more words\nOBEY b x\n"}, {"b", "b\n"}}, "a", {"b", "b"}, CHAIN_END, -1, {}},
    {"a file of OBEY lines naming empty files", {{"a", "O b\nO c\n"}, {"b", ""}, {"c", ""}}, "a",
     {}, CHAIN_END, -1, {}},
    {"the same file twice in a row", {{"a", "O b\nO b\n"}, {"b", "b1\n"}}, "a", {"b1", "b1"},
     CHAIN_END, -1, {}},
    {"empty outermost file", {{"a", ""}}, "a", {}, CHAIN_END, -1, {}},
    {"outermost name in lower case", {{"strtcold", "cold\n"}}, "strtcold", {"cold"}, CHAIN_END,
     -1, {}},
    {"ten levels read in full", ten_levels("deep\n"), "f0", ten_levels_lines(true), CHAIN_END,
     -1, {}},

    {"a file that calls itself", {{"a", "a1\nO a\na2\n"}}, "a", {"a1"}, CHAIN_LOOP, 1, FULL + "A"},
    {"A calls B, B calls A", {{"a", "a1\nO b\na2\n"}, {"b", "b1\nobey A\nb2\n"}}, "a", {"a1", "b1"},
     CHAIN_LOOP, 2, FULL + "A"},
    {"a loop through another form of the name",
     {{"a", "a1\nO b\na2\n"}, {"b", "b1\nO $system.startup.a\nb2\n"}}, "a", {"a1", "b1"},
     CHAIN_LOOP, 2, FULL + "A"},
    {"a loop on a level used before by a longer name",
     {{"a", "a1\nO bbbbbbbb\nO a\na2\n"}, {"bbbbbbbb", ""}}, "a", {"a1"}, CHAIN_LOOP, 1,
     FULL + "A"},
    {"an eleventh file", ten_levels("deep\nO missing\nmore\n"), "f0", ten_levels_lines(false),
     CHAIN_TOO_DEEP, 9, {}},
    {"an eleventh file that is open already", ten_levels("deep\nO f0\nmore\n"), "f0",
     ten_levels_lines(false), CHAIN_TOO_DEEP, 9, {}},
    {"a missing outermost file", {}, "a", {}, fserr::NO_SUCH_FILE, 0, FULL + "A"},
    {"a missing nested file", {{"a", "a1\nO nofile\na2\n"}}, "a", {"a1"}, fserr::NO_SUCH_FILE, 1,
     FULL + "NOFILE"},
    {"a missing file two levels down", {{"a", "a1\nO b\na2\n"}, {"b", "b1\nO c\nb2\n"}}, "a",
     {"a1", "b1"}, fserr::NO_SUCH_FILE, 2, FULL + "C"},
    {"only blanks after the command word", {{"a", "a1\nO    \na2\n"}}, "a", {"a1"},
     fserr::ILLEGAL_NAME, 1, ""},
    {"one blank after OBEY", {{"a", "a1\nOBEY \na2\n"}}, "a", {"a1"}, fserr::ILLEGAL_NAME, 1, ""},
    {"an illegal name, reported as written", {{"a", "a1\nO a/b\na2\n"}}, "a", {"a1"},
     fserr::ILLEGAL_NAME, 1, "a/b"},
    {"a name too long, reported cut", {{"a", "a1\nO " + LONG_NAME + "\na2\n"}}, "a", {"a1"},
     fserr::ILLEGAL_NAME, 1, LONG_NAME.substr(0, 36)},
};

TEST(Chain, ListsTheTreeAndStopsWithTheRightResult) {
    for (const ChainCase& c : CHAIN_CASES) {
        SCOPED_TRACE(c.title);
        Reader reader;
        reader.write(c.files);
        const Listing listing = reader.list(c.top);
        EXPECT_EQ(listing.lines, c.lines);
        EXPECT_EQ(listing.result, c.result);
        EXPECT_EQ(reader.stack.LEVEL, c.level);
        if (c.errname) {
            EXPECT_EQ(reader.reported(), *c.errname);
        }
        reader.expect_all_closed();
    }
}

TEST(Chain, ErrorNameIsCutToItsBuffer) {
    Reader reader;
    reader.write({{"a", "O nofile\n"}});
    reader.errmax = 10;
    EXPECT_EQ(reader.list("a").result, fserr::NO_SUCH_FILE);
    EXPECT_EQ(reader.errlen, 10);
    EXPECT_EQ(reader.reported(), FULL.substr(0, 10));
    EXPECT_EQ(reader.errname[10], UNTOUCHED);
}

TEST(Chain, ErrorNameOutputsMayBeLeftOut) {
    const std::pair<Files, int16_t> failures[] = {
        {{{"a", "O nofile\n"}}, fserr::NO_SUCH_FILE},
        {{{"a", "O a\n"}}, CHAIN_LOOP},
    };
    for (const auto& [files, expected] : failures) {
        Reader reader;
        reader.write(files);
        int16_t result = 0;
        while (result == 0)
            result = READOBEYFILE("a", 1, reader.line, LINE_BYTES, &reader.linelen, &reader.stack,
                                  nullptr, nullptr, nullptr);
        EXPECT_EQ(result, expected);
        EXPECT_EQ(reader.stack.LEVEL, 1);
        reader.expect_all_closed();
    }
}

TEST(Chain, LongestLineFillsTheBufferAndItsZeroByteTheLastByte) {
    Reader reader;
    const std::string longest(LINE_BYTES - 1, 'L');
    reader.write({{"a", longest + "\n" + longest + "L\n"}});
    ASSERT_EQ(reader.next("a"), 0);
    EXPECT_EQ(std::string(reader.line, static_cast<size_t>(reader.linelen)), longest);
    EXPECT_EQ(reader.line[LINE_BYTES - 1], 0);
    // One byte more is refused, and nothing lands behind the buffer.
    EXPECT_EQ(reader.next("a"), fserr::ILLEGAL_COUNT);
    EXPECT_EQ(reader.reported(), FULL + "A");
    EXPECT_EQ(reader.line[LINE_BYTES], UNTOUCHED);
    reader.expect_all_closed();
}

TEST(Chain, EntryHoldsTheResolvedNameBlankFilled) {
    Reader reader;
    reader.write({{"a", "a1\nO b\n"}, {"b", "b1\n"}});
    ASSERT_EQ(reader.next("a"), 0);
    ASSERT_EQ(reader.next("a"), 0);
    ASSERT_EQ(reader.stack.LEVEL, 1);
    for (int k = 0; k < 2; ++k) {
        const STACKENTRY& entry = reader.stack.ENTRIES[k];
        const std::string name = FULL + (k == 0 ? "A" : "B");
        EXPECT_EQ(entry.NAMELEN, static_cast<int16_t>(name.size()));
        EXPECT_EQ(std::string(entry.NAME, NAME_BYTES),
                  name + std::string(NAME_BYTES - name.size(), ' '));
        EXPECT_NE(entry.FNUM, -1);
    }
    EXPECT_EQ(reader.stack.ENTRIES[2].FNUM, -1);
}

TEST(Chain, CallAfterTheEndListsAgain) {
    Reader reader;
    reader.write({{"a", "a1\nO b\n"}, {"b", "b1\n"}});
    const Listing first = reader.list("a");
    ASSERT_EQ(first.result, CHAIN_END);
    const Listing second = reader.list("a");
    EXPECT_EQ(second.result, CHAIN_END);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(second.lines, (std::vector<std::string>{"a1", "b1"}));
}

// The line source on its own, on the file <root>/G/system/startup/l.
class LineSource {
public:
    LineSource() { box.mkdir(SUBVOLUME); }

    int16_t read() {
        return GETLINEFROM(name.data(), static_cast<int16_t>(name.size()), &fnum, line,
                           LINE_BYTES - 1, &linelen);
    }
    std::string text() const { return std::string(line, static_cast<size_t>(linelen)); }

    testsupport::Sandbox box;
    const std::string name = FULL + "L";
    int16_t fnum = -1;
    char line[LINE_BYTES];
    int16_t linelen = -1;
};

TEST(Getlinefrom, ReadsLineByLineClosesAtTheEndAndReopens) {
    LineSource source;
    source.box.write(SUBVOLUME + "l", "first\nsecond\n");
    ASSERT_EQ(source.read(), 0);
    EXPECT_EQ(source.text(), "first");
    const int16_t opened = source.fnum;
    EXPECT_NE(opened, -1);
    ASSERT_EQ(source.read(), 0);
    EXPECT_EQ(source.text(), "second");
    EXPECT_EQ(source.fnum, opened);
    EXPECT_EQ(source.read(), fserr::END_OF_FILE);
    EXPECT_EQ(source.fnum, -1);
    int16_t length = 0;
    EXPECT_NE(READEDIT(opened, nullptr, source.line, LINE_BYTES - 1, &length), 0);
    ASSERT_EQ(source.read(), 0);
    EXPECT_EQ(source.text(), "first");
}

TEST(Getlinefrom, EndsOrFailsWithTheFileClosed) {
    const std::pair<std::optional<std::string>, int16_t> cases[] = {
        {"", fserr::END_OF_FILE},
        {std::nullopt, fserr::NO_SUCH_FILE},
        {std::string(LINE_BYTES, 'L') + "\n", fserr::ILLEGAL_COUNT},
    };
    for (const auto& [content, expected] : cases) {
        LineSource source;
        if (content) source.box.write(SUBVOLUME + "l", *content);
        EXPECT_EQ(source.read(), expected);
        EXPECT_EQ(source.fnum, -1);
    }
}

} // namespace
