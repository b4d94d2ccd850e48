#include "options.h"

#include <gtest/gtest.h>

namespace {

int never_run(cli::Arguments) { return 0; }

// --help's own part is made from the table: a row added to it gets its line,
// in the table's order, its option and what follows padded to 18
// characters, then two blanks, however long they are.
TEST(HelpPart, GivesEachRowOfTheTableItsLine) {
    const cli::HostOption table[] = {
        {"--tree", "NAME", "the command files that listing NAME reads, as a tree", never_run},
        {"--new-row", "WORD ...", "a row of eighteen characters", never_run},
        {"--a-longer-option", "FILE", "a row longer than that", never_run},
        {"--help", "", "this text", never_run},
    };
    EXPECT_EQ(cli::help_part(table), "\n"
                                     "Options of flatcmds on this host, each as the first argument:\n"
                                     "  --tree NAME         the command files that listing NAME reads, as a tree\n"
                                     "  --new-row WORD ...  a row of eighteen characters\n"
                                     "  --a-longer-option FILE  a row longer than that\n"
                                     "  --help              this text\n"
                                     "Settings: GUARDIAN_ROOT, GUARDIAN_NODE, GUARDIAN_DEFAULTS, GUARDIAN_OSVERSION.\n"
                                     "See 'man flatcmds' for the names, the settings and the exit statuses.\n");
}

} // namespace
