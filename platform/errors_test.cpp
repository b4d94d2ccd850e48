#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/errors.h"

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

TEST(ErrorTable, TextGivesTheNumberAndItsWords) {
    EXPECT_EQ(host::error_text(45), "error 45 (disk full or file too large)");
    EXPECT_EQ(host::error_text(14), "error 14 (no such volume, device or process)");
}

} // namespace
