// The built flatcmds where the stand-in meets the host's directories: a tree
// whose host names are upper case, OUT on nodes that the internal form can
// number or not, and spooler jobs whose numbers run out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/flatcmds.h"
#include "support/listing.h"
#include "support/sandbox.h"

namespace {

using test_support::Lines;
using test_support::Sandbox;
using test_support::split_lines;

using test_support::ChildResult;

// flatcmds run in the sandbox's root with its settings.
ChildResult run(const Sandbox& box, const std::vector<std::string>& args) {
    return test_support::run_program(test_support::flatcmds_command(box, args));
}

// The lines listed between the banner and the closing line.
Lines listed(const std::string& out) {
    const Lines lines = split_lines(out);
    // A banner of two lines and a closing line make three, so three lines give an empty listing.
    // With fewer, the iterators below would cross; the placeholder makes the comparison fail with
    // readable text instead.
    if (lines.size() < 3) return {"<not a listing>"};
    return {lines.begin() + 2, lines.end() - 1};
}

// TOP calls its files in lower and mixed case, while the host names are upper case. SUB and Sub
// differ only in case, and the expected "sub" shows that SUB is the one taken.
TEST(Seams, ATreeWhoseHostNamesAreUpperCaseIsListed) {
    Sandbox box;
    box.write("G/SYSTEM/STARTUP/TOP", "top\nobey sub\nobey $Data.Cmds.Net\nobey \\west.$ops.x.y\nend\n");
    box.write("G/SYSTEM/STARTUP/SUB", "sub\n");
    box.write("G/SYSTEM/STARTUP/Sub", "other spelling\n");
    // This call gives no volume, and DATA/CMDS holds no SUB, so the second "sub" in the listing
    // comes from the default subvolume.
    box.write("G/DATA/CMDS/NET", "net\nO sub\n");
    box.write("E/WEST/G/OPS/X/Y", "west\n");
    const ChildResult r = run(box, {"TOP"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(listed(r.out), (Lines{"top", "sub", "net", "sub", "west", "end"}));
    EXPECT_EQ(split_lines(r.out).back(), "Read successful");
}

class ManyNodes : public ::testing::Test {
protected:
    ManyNodes() {
        char node[16];
        // Three digits keep the order of the names the same as that of the numbers, so n255 and
        // n256 stand on either side of the limit.
        for (int i = 1; i <= 300; ++i) {
            std::snprintf(node, sizeof node, "E/n%03d", i);
            box.mkdir(node);
        }
        // Only the volume is made here. The run that writes $system.startup.log has to make the
        // startup directory itself.
        box.mkdir("E/n255/G/system");
        box.write(test_support::local("A"), "a1\n");
    }
    Sandbox box;
};

TEST_F(ManyNodes, OutOnANodePastTheNumberedOnesIsRefused) {
    const ChildResult r = run(box, {"/OUT \\N256.$SYSTEM.STARTUP.LOG/", "A"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "flatcmds: OUT file on a node past the 255 that node numbers can name: "
                     "\\N256.$SYSTEM.STARTUP.LOG\n");
}

TEST_F(ManyNodes, OtherRunsAreNotAffected) {
    const ChildResult local_out = run(box, {"A"});
    EXPECT_EQ(local_out.status, 0) << local_out.err;
    EXPECT_EQ(listed(local_out.out), Lines{"a1"});

    // With OUT on a file, standard output stays empty and the whole listing is in the file.
    const ChildResult last_numbered = run(box, {"/OUT \\n255.$system.startup.log/", "A"});
    EXPECT_EQ(last_numbered.status, 0) << last_numbered.err;
    EXPECT_EQ(last_numbered.out, "");
    EXPECT_EQ(listed(box.read("E/n255/G/system/startup/log")), Lines{"a1"});
}

TEST(Seams, SpoolerJobsFollowTheHighestWithoutWrapping) {
    Sandbox box;
    box.write(test_support::local("A"), "a1\n");
    // 4294967295 is the largest 32-bit number. The next job must be 4294967296; a 32-bit counter
    // would wrap to 0.
    box.write("spool/zvk/4294967295", "old job\n");
    const ChildResult next = run(box, {"/OUT $S.#ZVK/", "A"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(listed(box.read("spool/zvk/4294967296")), Lines{"a1"});

    // 18446744073709551615 is the largest 64-bit number, so no higher job number is left and the
    // open must fail with status 1.
    box.write("spool/last/18446744073709551615", "");
    const ChildResult none_left = run(box, {"/OUT $S.#LAST/", "A"});
    EXPECT_EQ(none_left.status, 1);
    EXPECT_EQ(none_left.out, "");
    EXPECT_EQ(none_left.err, "Can't open OUT file\nflatcmds: $S.#LAST: error 45 (disk full or file too large)\n");
}

} // namespace
