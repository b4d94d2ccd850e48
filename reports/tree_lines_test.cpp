// The lines of --tree: a file's name without the local node, indented two
// blanks a level, a nested one with the line of its OBEY command; the last
// line one level below the file where the listing stopped, or at the margin.
#include "tree_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace {

TEST(TreeLines, ShowEachFileAtItsLevel) {
    const test_support::Sandbox box; // the local node \PROD
    struct Case {
        std::string name;
        std::vector<platform::OpenReader> open_before;
        std::string line;
    };
    const Case cases[] = {
        {"\\PROD.$SYSTEM.STARTUP.A", {}, "$SYSTEM.STARTUP.A"},
        {"\\PROD.$SYSTEM.STARTUP.B", {{0, 2}}, "  $SYSTEM.STARTUP.B  line 2"},
        {"\\EAST.$DATA.CMDS.C", {{0, 2}, {1, 17}}, "    \\EAST.$DATA.CMDS.C  line 17"},
        {"\\PRODX.$A.B.C", {{3, 1}}, "  \\PRODX.$A.B.C  line 1"},
    };
    for (const Case& c : cases) {
        const platform::ReaderOpened opened = {
            .file_number = 4, .path = "G/x", .name = c.name, .open_before = c.open_before};
        EXPECT_EQ(reports::tree_line(opened), c.line) << c.name;
    }
}

TEST(TreeLines, EndOneLevelBelowWhereTheListingStopped) {
    struct Case {
        std::vector<reports::Place> places;
        std::string line;
    };
    const Case cases[] = {
        {{}, "$SYSTEM.STARTUP.NOSUCH: error 11"},
        {{{"G/system/startup/a", 4}}, "  line 4: $SYSTEM.STARTUP.NOSUCH: error 11"},
        {{{"G/system/startup/a", 2}, {"G/system/startup/b", 31}}, "    line 31: $SYSTEM.STARTUP.NOSUCH: error 11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reports::tree_end_line(c.places, "$SYSTEM.STARTUP.NOSUCH: error 11"), c.line) << c.places.size();
}

} // namespace
