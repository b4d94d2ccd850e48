// flatcmds --complete WORD, run as the shell's completion runs it, over a small
// tree: the names each form of word completes to, what the host's names and
// kinds make of them, and that it stays quiet and creates nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/listing.h"
#include "support/flatcmds.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using test_support::Lines;
using test_support::Sandbox;

namespace {

struct Row {
    std::string word;
    Lines names;
};

void PrintTo(const Row& row, std::ostream* os) { *os << "word [" << row.word << "]"; }

class CompleteTest : public ::testing::Test {
protected:
    // Node \PROD with defaults $SYSTEM.STARTUP, and node \EAST.
    void SetUp() override {
        for (const char* file : {"strtcold", "NetCold", "toolongname", "9lives", "has-dash", "sub.x", "Dup"})
            box.write("G/system/startup/" + std::string(file), "x\n");
        box.mkdir("G/system/startup/subdir");
        box.mkdir("G/system/startup/dup"); // the spelling that the lookup takes
        fs::create_symlink("strtcold", box.path("G/system/startup/link"));
        fs::create_symlink("nowhere", box.path("G/system/startup/dangling"));
        fs::create_symlink("subdir", box.path("G/system/startup/dirlink"));
        box.mkdir("G/system/Tools");
        box.mkdir("G/system/longsubvol9");
        box.write("G/system/plain", "x\n"); // a file where subvolumes are
        box.write("G/data/tcpip/routes", "x\n");
        fs::create_symlink("data", box.path("G/dlink"));
        box.mkdir("G/toolong");
        box.write("E/east/G/system/startup/eastfile", "x\n");
        box.mkdir("E/1bad");
        box.mkdir("E/westnode1"); // too long for a node
    }

    test_support::ChildResult complete(const std::vector<std::string>& words,
                                       std::map<std::string, std::string> env = {}) const {
        std::vector<std::string> args = {"--complete"};
        args.insert(args.end(), words.begin(), words.end());
        test_support::Command command = test_support::flatcmds_command(box, args);
        if (!env.empty()) command.env = env;
        return test_support::run_program(command);
    }

    // Every path below the root, to show that nothing was made.
    std::set<std::string> tree() const {
        std::set<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(box.root())) paths.insert(entry.path());
        return paths;
    }

    Sandbox box;
};

TEST_F(CompleteTest, EachFormOfWordCompletesToTheWholeNamesAsTheLookupFindsThem) {
    const std::vector<Row> rows = {
        // Files of the default subvolume: legal names only, upper case;
        // a symbolic link as what it points to.
        {"", {"LINK", "NETCOLD", "STRTCOLD"}},
        {"n", {"NETCOLD"}},
        {"StRt", {"STRTCOLD"}},
        {"strtcold", {"STRTCOLD"}},
        // Volumes, subvolumes, files.
        {"$", {"$DATA.", "$DLINK.", "$SYSTEM."}},
        {"$sy", {"$SYSTEM."}},
        {"$system.", {"$SYSTEM.STARTUP.", "$SYSTEM.TOOLS."}},
        {"$SYSTEM.T", {"$SYSTEM.TOOLS."}},
        {"$system.startup.n", {"$SYSTEM.STARTUP.NETCOLD"}},
        {"$dlink.tcpip.", {"$DLINK.TCPIP.ROUTES"}},
        // A subvolume of the default volume.
        {"startup.s", {"STARTUP.STRTCOLD"}},
        {"tcpip.", {}},
        // Nodes, and the same forms after a node.
        {"\\", {"\\EAST.", "\\PROD."}},
        {"\\e", {"\\EAST."}},
        {"\\east.$", {"\\EAST.$SYSTEM."}},
        {"\\EAST.$SYSTEM.STARTUP.", {"\\EAST.$SYSTEM.STARTUP.EASTFILE"}},
        {"\\east.", {"\\EAST.EASTFILE"}},
        {"\\prod.startup.str", {"\\PROD.STARTUP.STRTCOLD"}},
        // Words that complete to nothing.
        {"zzz", {}},
        {"dup", {}},
        {"$nope.", {}},
        {"$system.startup.strtcold.", {}},
        {"$system.startup.strtcold.x", {}},
        {"system.startup.strtcold", {}},
        {"$s.#", {}},
        {"\\west.", {}},
        {"\\west", {}},
        {"$1x.", {}},
        {"$system.bad-sub.", {}},
        {"*", {}},
    };
    const std::set<std::string> before = tree();
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row));
        const test_support::ChildResult r = complete({row.word});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(test_support::split_lines(r.out), row.names);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(tree(), before);
}

TEST_F(CompleteTest, ALeftOutWordIsAnEmptyOne) {
    const test_support::ChildResult r = complete({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(test_support::split_lines(r.out), (Lines{"LINK", "NETCOLD", "STRTCOLD"}));
}

TEST_F(CompleteTest, ASecondWordIsAUsageErrorOnOneLineOfStandardError) {
    const test_support::ChildResult r = complete({"str", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test_support::split_lines(r.err).size(), 1u) << r.err;
}

TEST_F(CompleteTest, AMalformedSettingPrintsNothing) {
    std::map<std::string, std::string> env = box.env();
    env["GUARDIAN_DEFAULTS"] = "$SYSTEM";
    const test_support::ChildResult r = complete({"str"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// Without GUARDIAN_ROOT and with no G directory upward, the lookup of a name
// says so on standard error; completion does not.
TEST_F(CompleteTest, NoGDirectoryFoundIsNotReported) {
    const fs::path outside = fs::temp_directory_path() / ("flatcmds-complete-" + std::to_string(getpid()));
    for (fs::path p = outside; p != p.root_path(); p = p.parent_path())
        if (fs::is_directory(p.parent_path() / "G")) GTEST_SKIP() << "a G directory above " << outside;
    fs::create_directories(outside);
    test_support::Command command = test_support::flatcmds_command(box, {"--complete", "$system.system."});
    command.env.erase("GUARDIAN_ROOT");
    command.cwd = outside.string();
    const test_support::ChildResult r = test_support::run_program(command);
    fs::remove_all(outside);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// A completion that cannot be written fails as --version does; a word with
// nothing to write has nothing to fail.
TEST_F(CompleteTest, AFailedWriteExitsWithStatusOne) {
    const struct {
        const char* word;
        int status;
    } rows[] = {{"str", 1}, {"zzz", 0}};
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    for (const auto& row : rows) {
        const test_support::ChildResult r = test_support::run_program(
            test_support::flatcmds_command(box, {"--complete", row.word}), {.stdout_fd = full});
        EXPECT_EQ(r.status, row.status) << row.word;
        EXPECT_EQ(r.err, "") << row.word;
    }
    close(full);
}

} // namespace
