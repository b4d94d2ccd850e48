#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "support/sandbox.h"

namespace {

// Users read the error numbers in the manual page: each row of the table that
// the messages use is an entry of its ERROR NUMBERS list, word for word.
TEST(ErrorTable, EveryRowIsAnEntryOfTheManPage) {
    const std::string page = test_support::read_host_file(FLATCMDS_MANPAGE);
    const size_t begin = page.find("\n.SH ERROR NUMBERS\n");
    ASSERT_NE(begin, std::string::npos);
    // Up to the next section, with the newline that ends its last entry.
    const size_t end = page.find("\n.SH ", begin + 1);
    const std::string section = page.substr(begin, end == std::string::npos ? end : end + 1 - begin);
    for (const platform::ErrorWords& row : platform::kErrorWords) {
        const std::string entry = "\n.B " + std::to_string(row.error) + "\n" + std::string(row.words) + "\n";
        EXPECT_NE(section.find(entry), std::string::npos) << entry;
        EXPECT_EQ(row.words.find_first_of("()"), std::string::npos) << row.words;
    }
}

// The text with every run of white space as one blank.
std::string folded(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// ... and stands there as man shows it.
TEST(ErrorTable, EveryRowStandsInTheManPage) {
    const std::string command = "LC_ALL=C.UTF-8 MANWIDTH=80 man -l '" + std::string(FLATCMDS_MANPAGE) + "' 2>/dev/null";
    FILE* man = popen(command.c_str(), "r");
    ASSERT_NE(man, nullptr);
    std::string shown;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, man)) > 0;) shown.append(buffer, n);
    if (pclose(man) != 0 && shown.empty()) GTEST_SKIP() << "man is not installed";
    shown = folded(shown);
    for (const platform::ErrorWords& row : platform::kErrorWords) {
        const std::string words = std::to_string(row.error) + " " + std::string(row.words);
        EXPECT_NE(shown.find(words), std::string::npos) << words;
    }
}

TEST(ErrorTable, TextGivesTheNumberAndItsWords) {
    EXPECT_EQ(platform::error_text(45), "error 45 (disk full or file too large)");
    EXPECT_EQ(platform::error_text(14), "error 14 (no such volume, device or process)");
}

} // namespace
