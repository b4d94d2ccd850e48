/*
 * Checks the help text and the banner as they come out on the terminal. lines_of runs a printer in
 * a child process and splits the captured output at its line feeds; the banner test does this for
 * several node names and releases set through environment variables.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/out.h"
#include "platform/guardian.h"
#include "platform/testing.h"
#include "run/texts.h"
#include "support/listing.h"
#include "support/sandbox.h"

using test_support::run_in_child;
using test_support::Sandbox;

namespace {

// The lines that `print` writes to OUT on the home terminal.
std::vector<std::string> lines_of(void (*print)()) {
    auto r = run_in_child([print] {
        // 5 is the length of $TERM. A failed open ends the child with status 9, which the status
        // check below reports.
        if (OPENOUTFILE("$TERM", 5, &OUTFNUM) != 0) _exit(9);
        print();
        PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t lf; (lf = r.out.find('\n', at)) != std::string::npos; at = lf + 1)
        lines.push_back(r.out.substr(at, lf - at));
    // at stands just after the last line feed, so it equals the size only if nothing trails it.
    EXPECT_EQ(at, r.out.size()) << "a line without its end";
    return lines;
}

} // namespace

TEST(Help, IsEightExactLines) {
    Sandbox box;
    // 64 and 57 are the two parts of one string, so a moved split fails here.
    const std::vector<size_t> sizes = {18, 52, 5, 43, 64, 57, 4, 43};
    const auto lines = lines_of(PRINTHELP);
    ASSERT_EQ(lines, test_support::kHelp);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), sizes[i]) << i;
}

TEST(Banner, NamesNodeAndReleaseAndAnswersToTheVersionEntry) {
    Sandbox box;
    // The cases include a lower-case node name shown in upper case and one-digit releases padded
    // to two digits, H6 as H06.
    const struct {
        const char* node;
        const char* release;
        std::string line1;
    } cases[] = {
        {"\\PROD", "L21", "FLATCMDS (101) - T5309H02 - (06Sep2001)   System \\PROD, running NSK L21"},
        {"\\a1", "H6", "FLATCMDS (101) - T5309H02 - (06Sep2001)   System \\A1, running NSK H06"},
        {"\\SEVENCH", "J0", "FLATCMDS (101) - T5309H02 - (06Sep2001)   System \\SEVENCH, running NSK J00"},
    };
    for (const auto& c : cases) {
        setenv("GUARDIAN_NODE", c.node, 1);
        setenv("GUARDIAN_OSVERSION", c.release, 1);
        ASSERT_TRUE(platform::testing::begin_run(nullptr));
        const auto banner = lines_of(PRINTBANNER);
        ASSERT_EQ(banner.size(), 2u);
        EXPECT_EQ(banner[0], c.line1);
        EXPECT_FALSE(banner[1].empty());
        EXPECT_EQ(lines_of(T5309H02_FLATCMDS101_06SEP2001), banner);
    }
}
