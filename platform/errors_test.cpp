#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "errors.h"

namespace {

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Users read the error numbers in the README: each row of the table that the
// messages use stands there word for word.
TEST(ErrorTable, EveryRowStandsInTheReadme) {
    const std::string readme = text_of(FLATCMDS_README);
    ASSERT_FALSE(readme.empty());
    for (const host::ErrorWords& row : host::error_table()) {
        const std::string line = "| " + std::to_string(row.error) + " | " + std::string(row.words) + " |";
        EXPECT_NE(readme.find(line), std::string::npos) << line;
        EXPECT_EQ(row.words.find_first_of("()"), std::string::npos) << row.words;
    }
}

// The text with every run of white space as one blank.
std::string folded(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n';
        if (!blank) out += c;
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

// ... and in the manual page as man shows it.
TEST(ErrorTable, EveryRowStandsInTheManPage) {
    const std::string command = "LC_ALL=C.UTF-8 MANWIDTH=80 man -l '" + std::string(FLATCMDS_MANPAGE) + "' 2>/dev/null";
    FILE* man = popen(command.c_str(), "r");
    ASSERT_NE(man, nullptr);
    std::string shown;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, man)) > 0;) shown.append(buffer, n);
    if (pclose(man) != 0 && shown.empty()) GTEST_SKIP() << "man is not installed";
    shown = folded(shown);
    for (const host::ErrorWords& row : host::error_table()) {
        const std::string words = std::to_string(row.error) + " " + std::string(row.words);
        EXPECT_NE(shown.find(words), std::string::npos) << words;
    }
}

TEST(ErrorTable, TextGivesTheNumberAndItsWords) {
    EXPECT_EQ(host::error_text(45), "error 45 (disk full or file too large)");
    EXPECT_EQ(host::error_text(14), "error 14 (no such volume, device or process)");
}

} // namespace
