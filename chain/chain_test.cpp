/*
 * Runs READOBEYFILE and GETLINEFROM over small trees of command files in a sandbox and checks the
 * lines, the result, the stack and the reported name. Reader plays the calling program: it owns
 * the buffers and the FILESTACK that carry a listing from one call to the next, and it collects
 * the file numbers seen open so that they can be tried again afterwards. A table of trees drives
 * the main test, and the tests after it take up buffer limits, omitted outputs, the stored names
 * and a second listing. LineSource does the same for GETLINEFROM alone, whose only state between
 * calls is the caller's file number. Files have to be written before the read that opens them.
 */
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
const std::string kSubvolume = "G/system/startup/";
// Names are stored and reported resolved and upshifted, so `a` appears as this prefix and "A": 22
// + 1 = 23 bytes.
const std::string kFull = "\\PROD.$SYSTEM.STARTUP.";

// As long as an entry's NAME, so a stored name is cut only where a test lowers error_name_max.
constexpr int16_t kErrorNameBytes = 36;
// Fills the output buffers before the first call; a guard byte that still holds it afterwards was
// not written.
constexpr char kUntouched = '#';

using Files = std::vector<std::pair<std::string, std::string>>;

// The lines handed out before the first nonzero result, and that result.
struct Listing {
    std::vector<std::string> lines;
    int16_t result = 0;
};

// A fresh tree in its own sandbox, and the caller's side of the reader.
class Reader {
public:
    Reader() {
        box.mkdir(kSubvolume);
        // Stale bytes everywhere, as a stack that was used before would hold.
        std::memset(&stack, 'Q', sizeof stack);
        // Both fields have to be set after the fill. LEVEL -1 makes the first call set FNUM to -1
        // in the first CAPACITY entries; otherwise the stale 0x5151 would pass for an open file's
        // number.
        stack.LEVEL = -1;
        stack.CAPACITY = kMaxChainedFiles;
        std::memset(line, kUntouched, sizeof line);
        std::memset(error_name, kUntouched, sizeof error_name);
    }

    void write(const Files& files) const {
        for (const auto& [name, content] : files) box.write(kSubvolume + name, content);
    }

    // One call of the reader. It is told kLineBytes, not the size of `line`, so the guard byte
    // lies outside the room it may use.
    int16_t next(const std::string& top) {
        const int16_t result = READOBEYFILE(top.data(), static_cast<int16_t>(top.size()), line, kLineBytes,
                                            &line_length, &stack, error_name, &error_name_max, &error_name_length);
        // After a line, each entry up to LEVEL is open and its FNUM is real. On other results the
        // numbers are already back to -1, so they have to be gathered here.
        if (result == 0)
            for (int k = 0; k <= stack.LEVEL; ++k) opened.insert(stack.ENTRIES[k].FNUM);
        return result;
    }

    // Lines are taken by length, so an empty line counts as an entry. The negative kChainLoop ends
    // the loop like the positive results.
    Listing list(const std::string& top) {
        Listing listing;
        while ((listing.result = next(top)) == 0) listing.lines.emplace_back(line, line_length);
        return listing;
    }

    // Valid only after a failure that reports a name: the length starts at -1, which would turn
    // into a huge size here.
    std::string reported() const { return std::string(error_name, static_cast<size_t>(error_name_length)); }

    // No entry up to LEVEL is open, and the platform refuses to read any file
    // number that the listing used.
    void expect_all_closed() const {
        // After kChainEnd LEVEL is -1 and this loop has nothing to look at; the collected numbers
        // then carry the check.
        for (int k = 0; k <= stack.LEVEL; ++k) EXPECT_EQ(stack.ENTRIES[k].FNUM, -1) << "level " << k;
        for (int16_t file_number : opened) {
            char buffer[kLineBytes];
            int16_t length = 0;
            EXPECT_NE(READEDIT(file_number, nullptr, buffer, kLineBytes - 1, &length), 0)
                << "file number " << file_number << " still open";
        }
    }

    test_support::Sandbox box;
    FILESTACK stack;
    char line[kLineBytes + 1]; // one guard byte behind the buffer
    int16_t line_length = -1;
    char error_name[kErrorNameBytes + 1];
    int16_t error_name_max = kErrorNameBytes;
    int16_t error_name_length = -1;
    std::set<int16_t> opened;
};

// `level` is the LEVEL left behind: -1 after a full listing, else the entry at which it stopped.
// An `error_name` without a value skips the name check, while "" demands a reported name of length
// 0.
struct ChainCase {
    const char* title;
    Files files;
    std::string top;
    std::vector<std::string> lines;
    int16_t result;
    int16_t level;
    std::optional<std::string> error_name; // checked when given
};

// f0 to f9, each calling the next between two lines of its own; f9 holds
// `deepest`.
Files ten_levels(const std::string& deepest) {
    // Ten files fill entries 0 to 9, which is CAPACITY, so an OBEY command in f9 asks for an
    // eleventh.
    Files files;
    for (int k = 0; k < 9; ++k)
        files.emplace_back("f" + std::to_string(k), std::to_string(k) + " before\nO f" + std::to_string(k + 1) + "\n" +
                                                        std::to_string(k) + " after\n");
    files.emplace_back("f9", deepest);
    return files;
}

// The parents resume from the innermost outwards, hence 8 down to 0: 9 + 1 + 9 = 19 lines. When f9
// ends the listing with an error no parent resumes, and 10 remain.
std::vector<std::string> ten_levels_lines(bool afterwards) {
    std::vector<std::string> lines;
    for (int k = 0; k < 9; ++k) lines.push_back(std::to_string(k) + " before");
    lines.push_back("deep");
    if (afterwards)
        for (int k = 8; k >= 0; --k) lines.push_back(std::to_string(k) + " after");
    return lines;
}

const std::string kLongName(40, 'N');

// Some cases pin down an order or a detail of the reader. A tab is no blank, so "\tO b" is a plain
// line. "O" at the end of a line is followed by the zero byte, not a blank, and is no command. The
// depth test comes before the loop test, so f9 calling f0 gives kChainTooDeep. The case with the
// longer name needs the blank fill: without it, leftovers of "BBBBBBBB" in entry 1 would keep the
// two names for `a` from comparing equal.
const std::vector<ChainCase> kChainCases = {
    {"nested file, then the rest of the parent",
     {{"a", "a1\nO b\na2\n"}, {"b", "b1\nb2\n"}},
     "a",
     {"a1", "b1", "b2", "a2"},
     kChainEnd,
     -1,
     {}},
    {"command words in any case, after blanks",
     {{"a", "obey b\nObey b\n  o b\nO b\nOBEY b\n\tO b\n"}, {"b", "b\n"}},
     "a",
     {"b", "b", "b", "b", "b", "\tO b"},
     kChainEnd,
     -1,
     {}},
    {"lines that are no commands",
     {{"a", "O\nOBEY\n  o\nOBEYX b\nO,X b\nOB b\nXO b\n"}, {"b", "b\n"}},
     "a",
     {"O", "OBEY", "  o", "OBEYX b", "O,X b", "OB b", "XO b"},
     kChainEnd,
     -1,
     {}},
    {"empty lines, blank lines, leading blanks",
     {{"a", "\n   \n  lead\n\n"}},
     "a",
     {"", "   ", "  lead", ""},
     kChainEnd,
     -1,
     {}},
    {"any blanks before the name, words after it ignored",
     {{"a", "O    b   more words\nOBEY b x\n"}, {"b", "b\n"}},
     "a",
     {"b", "b"},
     kChainEnd,
     -1,
     {}},
    {"a file of OBEY lines naming empty files",
     {{"a", "O b\nO c\n"}, {"b", ""}, {"c", ""}},
     "a",
     {},
     kChainEnd,
     -1,
     {}},
    {"the same file twice in a row", {{"a", "O b\nO b\n"}, {"b", "b1\n"}}, "a", {"b1", "b1"}, kChainEnd, -1, {}},
    {"empty outermost file", {{"a", ""}}, "a", {}, kChainEnd, -1, {}},
    {"outermost name in lower case", {{"strtcold", "cold\n"}}, "strtcold", {"cold"}, kChainEnd, -1, {}},
    {"ten levels read in full", ten_levels("deep\n"), "f0", ten_levels_lines(true), kChainEnd, -1, {}},

    {"a file that calls itself", {{"a", "a1\nO a\na2\n"}}, "a", {"a1"}, kChainLoop, 1, kFull + "A"},
    {"A calls B, B calls A",
     {{"a", "a1\nO b\na2\n"}, {"b", "b1\nobey A\nb2\n"}},
     "a",
     {"a1", "b1"},
     kChainLoop,
     2,
     kFull + "A"},
    {"a loop through another form of the name",
     {{"a", "a1\nO b\na2\n"}, {"b", "b1\nO $system.startup.a\nb2\n"}},
     "a",
     {"a1", "b1"},
     kChainLoop,
     2,
     kFull + "A"},
    {"a loop on a level used before by a longer name",
     {{"a", "a1\nO bbbbbbbb\nO a\na2\n"}, {"bbbbbbbb", ""}},
     "a",
     {"a1"},
     kChainLoop,
     1,
     kFull + "A"},
    {"an eleventh file", ten_levels("deep\nO missing\nmore\n"), "f0", ten_levels_lines(false), kChainTooDeep, 9, {}},
    {"an eleventh file that is open already",
     ten_levels("deep\nO f0\nmore\n"),
     "f0",
     ten_levels_lines(false),
     kChainTooDeep,
     9,
     {}},
    {"a missing outermost file", {}, "a", {}, file_error::kNoSuchFile, 0, kFull + "A"},
    {"a missing nested file", {{"a", "a1\nO nofile\na2\n"}}, "a", {"a1"}, file_error::kNoSuchFile, 1, kFull + "NOFILE"},
    {"a missing file two levels down",
     {{"a", "a1\nO b\na2\n"}, {"b", "b1\nO c\nb2\n"}},
     "a",
     {"a1", "b1"},
     file_error::kNoSuchFile,
     2,
     kFull + "C"},
    {"only blanks after the command word", {{"a", "a1\nO    \na2\n"}}, "a", {"a1"}, file_error::kIllegalName, 1, ""},
    {"one blank after OBEY", {{"a", "a1\nOBEY \na2\n"}}, "a", {"a1"}, file_error::kIllegalName, 1, ""},
    {"an illegal name, reported as written",
     {{"a", "a1\nO a/b\na2\n"}},
     "a",
     {"a1"},
     file_error::kIllegalName,
     1,
     "a/b"},
    {"a name too long, reported cut",
     {{"a", "a1\nO " + kLongName + "\na2\n"}},
     "a",
     {"a1"},
     file_error::kIllegalName,
     1,
     kLongName.substr(0, 36)},
};

TEST(Chain, ListsTheTreeAndStopsWithTheRightResult) {
    for (const ChainCase& c : kChainCases) {
        SCOPED_TRACE(c.title);
        // A new Reader for each case: files of an earlier case could satisfy a name meant to be
        // missing, and a failed listing leaves LEVEL at 0 or above, which the next call would not
        // treat as a start.
        Reader reader;
        reader.write(c.files);
        const Listing listing = reader.list(c.top);
        EXPECT_EQ(listing.lines, c.lines);
        EXPECT_EQ(listing.result, c.result);
        EXPECT_EQ(reader.stack.LEVEL, c.level);
        if (c.error_name) {
            EXPECT_EQ(reader.reported(), *c.error_name);
        }
        reader.expect_all_closed();
    }
}

TEST(Chain, ErrorNameIsCutToItsBuffer) {
    Reader reader;
    reader.write({{"a", "O nofile\n"}});
    reader.error_name_max = 10;
    EXPECT_EQ(reader.list("a").result, file_error::kNoSuchFile);
    EXPECT_EQ(reader.error_name_length, 10);
    // Ten bytes of the full name are "\PROD.$SYS".
    EXPECT_EQ(reader.reported(), kFull.substr(0, 10));
    EXPECT_EQ(reader.error_name[10], kUntouched);
}

TEST(Chain, ErrorNameOutputsMayBeLeftOut) {
    const std::pair<Files, int16_t> failures[] = {
        {{{"a", "O nofile\n"}}, file_error::kNoSuchFile},
        {{{"a", "O a\n"}}, kChainLoop},
    };
    for (const auto& [files, expected] : failures) {
        Reader reader;
        reader.write(files);
        int16_t result = 0;
        // Calls the reader directly, because next() passes the error-name outputs. Nothing is
        // collected in `opened`, so the closing check below rests on the stack entries.
        while (result == 0)
            result = READOBEYFILE("a", 1, reader.line, kLineBytes, &reader.line_length, &reader.stack, nullptr, nullptr,
                                  nullptr);
        EXPECT_EQ(result, expected);
        EXPECT_EQ(reader.stack.LEVEL, 1);
        reader.expect_all_closed();
    }
}

TEST(Chain, LongestLineFillsTheBufferAndItsZeroByteTheLastByte) {
    Reader reader;
    // The reader passes on line_max - 1 = 123 as the longest line. The first line has 123 bytes
    // and its zero byte goes to index 123; the second has 124.
    const std::string longest(kLineBytes - 1, 'L');
    reader.write({{"a", longest + "\n" + longest + "L\n"}});
    ASSERT_EQ(reader.next("a"), 0);
    EXPECT_EQ(std::string(reader.line, static_cast<size_t>(reader.line_length)), longest);
    EXPECT_EQ(reader.line[kLineBytes - 1], 0);
    // One byte more is refused, and nothing lands behind the buffer.
    EXPECT_EQ(reader.next("a"), file_error::kIllegalCount);
    EXPECT_EQ(reader.reported(), kFull + "A");
    EXPECT_EQ(reader.line[kLineBytes], kUntouched);
    reader.expect_all_closed();
}

TEST(Chain, EntryHoldsTheResolvedNameBlankFilled) {
    Reader reader;
    reader.write({{"a", "a1\nO b\n"}, {"b", "b1\n"}});
    ASSERT_EQ(reader.next("a"), 0);
    // This call reads "O b", pushes `b` and returns "b1", which leaves both files open for the
    // checks below.
    ASSERT_EQ(reader.next("a"), 0);
    ASSERT_EQ(reader.stack.LEVEL, 1);
    for (int k = 0; k < 2; ++k) {
        const STACKENTRY& entry = reader.stack.ENTRIES[k];
        const std::string name = kFull + (k == 0 ? "A" : "B");
        EXPECT_EQ(entry.NAMELEN, static_cast<int16_t>(name.size()));
        // 23 bytes of name and 13 blanks make up the 36 that the loop test compares.
        EXPECT_EQ(std::string(entry.NAME, kNameBytes), name + std::string(kNameBytes - name.size(), ' '));
        EXPECT_NE(entry.FNUM, -1);
    }
    // Never pushed, yet not stale: the start of a listing resets the entries above LEVEL too.
    EXPECT_EQ(reader.stack.ENTRIES[2].FNUM, -1);
}

TEST(Chain, CallAfterTheEndListsAgain) {
    Reader reader;
    reader.write({{"a", "a1\nO b\n"}, {"b", "b1\n"}});
    const Listing first = reader.list("a");
    ASSERT_EQ(first.result, kChainEnd);
    // The end left LEVEL at -1, so this call starts over from the name it is given.
    const Listing second = reader.list("a");
    EXPECT_EQ(second.result, kChainEnd);
    EXPECT_EQ(second.lines, first.lines);
    // Equality alone would also hold for two empty listings.
    EXPECT_EQ(second.lines, (std::vector<std::string>{"a1", "b1"}));
}

// The line source on its own, on the file <root>/G/system/startup/l.
class LineSource {
public:
    LineSource() { box.mkdir(kSubvolume); }

    // With `file_number` at -1 the call opens the file first; otherwise it reads on from where the
    // last call stopped.
    int16_t read() {
        return GETLINEFROM(name.data(), static_cast<int16_t>(name.size()), &file_number, line, kLineBytes - 1,
                           &line_length);
    }
    std::string text() const { return std::string(line, static_cast<size_t>(line_length)); }

    test_support::Sandbox box;
    const std::string name = kFull + "L";
    int16_t file_number = -1;
    char line[kLineBytes];
    int16_t line_length = -1;
};

TEST(Getlinefrom, ReadsLineByLineClosesAtTheEndAndReopens) {
    LineSource source;
    source.box.write(kSubvolume + "l", "first\nsecond\n");
    ASSERT_EQ(source.read(), 0);
    EXPECT_EQ(source.text(), "first");
    // Kept because GETLINEFROM overwrites the caller's number with -1 when it closes the file.
    const int16_t opened = source.file_number;
    EXPECT_NE(opened, -1);
    ASSERT_EQ(source.read(), 0);
    EXPECT_EQ(source.text(), "second");
    // The same number shows that the file stayed open between the two lines.
    EXPECT_EQ(source.file_number, opened);
    EXPECT_EQ(source.read(), file_error::kEndOfFile);
    EXPECT_EQ(source.file_number, -1);
    int16_t length = 0;
    EXPECT_NE(READEDIT(opened, nullptr, source.line, kLineBytes - 1, &length), 0);
    ASSERT_EQ(source.read(), 0);
    EXPECT_EQ(source.text(), "first");
}

TEST(Getlinefrom, EndsOrFailsWithTheFileClosed) {
    // No value means that the file is not created, unlike "", which creates an empty one. The last
    // line is 124 bytes long, one more than read() allows.
    const std::pair<std::optional<std::string>, int16_t> cases[] = {
        {"", file_error::kEndOfFile},
        {std::nullopt, file_error::kNoSuchFile},
        {std::string(kLineBytes, 'L') + "\n", file_error::kIllegalCount},
    };
    for (const auto& [content, expected] : cases) {
        LineSource source;
        if (content) source.box.write(kSubvolume + "l", *content);
        EXPECT_EQ(source.read(), expected);
        // Holds after a failed open as well, so a later call would try to open the file again.
        EXPECT_EQ(source.file_number, -1);
    }
}

} // namespace
