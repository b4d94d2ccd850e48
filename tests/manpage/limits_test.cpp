// The limits that the manual page gives are the code's: every place where
// its source states one, the figure there against the constant.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

#include "chain/chain.h"
#include "chain/filestack.h"
#include "files/file_table.h"
#include "names/names.h"
#include "platform/guardian.h"
#include "support/sandbox.h"

namespace {

// How the page writes a figure: in digits, as a word (ten), as an order
// (eleventh).
enum class Form { kDigits, kWord, kOrder };

// The small figures in words, from zero.
constexpr std::string_view kWords[] = {"zero",  "one",   "two",  "three", "four",   "five",  "six",
                                       "seven", "eight", "nine", "ten",   "eleven", "twelve"};
constexpr std::string_view kOrders[] = {"zeroth",  "first",  "second", "third", "fourth",   "fifth",  "sixth",
                                        "seventh", "eighth", "ninth",  "tenth", "eleventh", "twelfth"};

struct Figure {
    std::string_view before; // the page's source up to the figure
    std::string_view after;  // and after it
    size_t places;           // how often the page states it so
    size_t limit;            // the code's limit, in bytes or things
    size_t unit = 1;         // what one of the figure stands for
    Form form = Form::kDigits;
};

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * kKiB;
constexpr auto kChained = static_cast<size_t>(kMaxChainedFiles);

const Figure kFigures[] = {
    // The blocks that OUT's lines go out in, and the pieces of a pipe's.
    {"to pipes, FIFOs and sockets blocks of ", " KiB", 1, platform::kPipeBlockBytes, kKiB},
    {"A reader there sees the lines in bursts of up to ", " KiB", 1, platform::kPipeBlockBytes, kKiB},
    {"SIGHUP or SIGQUIT can lose up to ", " KiB", 1, platform::kPipeBlockBytes, kKiB},
    {"in blocks of whole lines: blocks of about ", " MiB", 1, platform::kLargeBlockBytes, kMiB},
    {".B PIPE_BUF\n(", ") bytes", 1, PIPE_BUF},
    // The files chained, and the one too many.
    {"replaced in turn, up to ", " files\nopen at once", 1, kChained, 1, Form::kWord},
    {".B More than ", " files chained\n", 1, kChained},
    {"a file that calls itself, more than ", " files chained", 1, kChained},
    {".BR \"more than ", " files chained\"", 1, kChained},
    {"the chain of open files: an ", " file would be opened", 1, kChained + 1, 1, Form::kOrder},
    {"a loop or the ", " file, with the line", 1, kChained + 1, 1, Form::kOrder},
    {"or that would chain an ", "\nfile", 1, kChained + 1, 1, Form::kOrder},
    // The parts of a name.
    {"A node is 1 to ", " letters and digits", 1, platform::kNodeChars},
    {"a volume 1 to ", " after the", 1, platform::kVolumeChars},
    {"a subvolume and a file 1 to ", ";", 1, platform::kSubvolumeChars},
    {"a subvolume and a file 1 to ", ";", 1, platform::kLevelChars[platform::kFileLevel]},
    {".B $\nand 1 to ", " letters and digits, with", 1, platform::kProcessChars},
    {"and a qualifier of 1 to ", " after it", 1, platform::kQualifierChars},
    {".B GUARDIAN_NODE\nThe local node:\n.B \\e\nand 1 to ", " letters and digits", 1, platform::kNodeChars},
    // An illegal name in the closing lines, a line, the parameter text.
    {"is shown there by its\nfirst ", " bytes, the room of a name", 1, static_cast<size_t>(kNameBytes)},
    {"A line may be at most ", " bytes long", 1, static_cast<size_t>(kLineBytes - 1)},
    {"a parameter text over ", "\nbytes", 1, static_cast<size_t>(kStartupTextBytes - 1)},
};

// The figure that begins the text, and its length; 0, 0 where none does.
std::pair<size_t, size_t> figure_in(std::string_view text, Form form) {
    if (form == Form::kDigits) {
        size_t number = 0;
        size_t length = 0;
        for (; length < text.size() && text[length] >= '0' && text[length] <= '9'; ++length)
            number = number * 10 + static_cast<size_t>(text[length] - '0');
        return {number, length};
    }
    const auto& words = form == Form::kWord ? kWords : kOrders;
    std::pair<size_t, size_t> found = {0, 0};
    for (size_t n = 0; n < std::size(words); ++n) // the longest that stands there
        if (text.starts_with(words[n]) && words[n].size() > found.second) found = {n, words[n].size()};
    return found;
}

std::string page_source() { return test_support::read_host_file(FLATCMDS_MANPAGE_SOURCE); }

size_t count_of(const std::string& page, std::string_view text) {
    size_t count = 0;
    for (size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++count;
    return count;
}

TEST(ManPage, GivesTheLimitsOfTheCode) {
    const std::string page = page_source();
    ASSERT_FALSE(page.empty());
    for (const Figure& figure : kFigures) {
        SCOPED_TRACE(std::string(figure.before));
        size_t places = 0;
        for (size_t at = page.find(figure.before); at != std::string::npos; at = page.find(figure.before, at + 1)) {
            ++places;
            const std::string_view rest = std::string_view(page).substr(at + figure.before.size());
            const auto [number, length] = figure_in(rest, figure.form);
            ASSERT_GT(length, 0u) << "no figure after it";
            EXPECT_EQ(number * figure.unit, figure.limit);
            EXPECT_TRUE(rest.substr(length).starts_with(figure.after)) << rest.substr(0, 60);
        }
        EXPECT_EQ(places, figure.places);
    }
}

// Every size in KiB and MiB that the page gives is one of those above, so
// that a new one gets its row.
TEST(ManPage, GivesNoOtherSizeThanThose) {
    const std::string page = page_source();
    for (const std::string_view unit : {" KiB", " MiB"}) {
        size_t rows = 0;
        for (const Figure& figure : kFigures) rows += figure.after == unit ? figure.places : 0;
        EXPECT_EQ(count_of(page, unit), rows) << unit;
    }
}

} // namespace
