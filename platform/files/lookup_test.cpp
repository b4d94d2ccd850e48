// Guardian names found on the host: each part without regard to case, the
// spellings listed once a run, the missing root said once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/directory_listing.h"
#include "files/files_fixture.h"
#include "names/names.h"
#include "platform/guardian.h"
#include "process/begin_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_in_child;

// Every directory below the root made an hour old, so that any later change
// of one shows in its times whatever the grain of the host's clock.
void age_directories(const test_support::Sandbox& box) {
    const struct timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(box.root()))
        if (entry.is_directory()) {
            ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), old, 0), 0);
        }
}

TEST_F(Files, NamesMatchHostFilesWithoutRegardToCase) {
    box.write("G/DATA/Sub/Mixed", "mixed\n");
    put("twin", "lower\n");
    put("TWIN", "upper\n");
    put("Pair", "first\n");
    put("PAIR", "second\n");
    box.write("E/Other/G/data/sub/file", "remote\n");
    box.write("E/prod/G/data/sub/mixed", "wrong\n"); // a directory of the local node's name is not it
    struct Case {
        std::string name;
        std::string line;
    };
    const Case cases[] = {
        {"$data.sub.mixed", "mixed"},
        {"\\prod.$DATA.SUB.MIXED", "mixed"},
        {"TWIN", "lower"},
        {"pair", "second"}, // of two other spellings, the first in byte order
        {"\\OTHER.$DATA.SUB.FILE", "remote"},
        {"\\other.$data.sub.file", "remote"},
    };
    for (const Case& c : cases) {
        const Listing listing = read_all(c.name);
        EXPECT_EQ(listing.lines, std::vector<std::string>{c.line}) << c.name;
    }
}

// Host names left in upper case, as another system may have written them:
// each directory is listed once a run, and again when a name is missing from
// its listing or a listed one is gone, and it has changed since.
TEST_F(Files, UpperCaseHostNamesAreFoundAndSoAreThoseMadeDuringTheRun) {
    box.write("G/DATA/SUB/ONE", "one\n");
    box.write("G/DATA/SUB/TWO", "two\n");
    box.write("G/DATA/SUB/Two", "other two\n");
    box.write("G/DATA/OTHER/ONE", "other one\n");
    box.write("E/WEST/G/DATA/SUB/ONE", "west one\n");
    age_directories(box);
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        int16_t result;
    };
    const auto read_each = [](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const Listing listing = read_all(c.name);
            EXPECT_EQ(listing.lines, c.lines) << c.name;
            EXPECT_EQ(listing.result, c.result) << c.name;
        }
    };
    read_each({
        {"$DATA.SUB.ONE", {"one"}, file_error::kEndOfFile},
        {"$data.sub.two", {"two"}, file_error::kEndOfFile}, // TWO before Two in byte order
        {"$Data.Other.One", {"other one"}, file_error::kEndOfFile},
        {"\\WEST.$DATA.SUB.ONE", {"west one"}, file_error::kEndOfFile},
        {"$DATA.SUB.THREE", {}, file_error::kNoSuchFile},
        {"$DATA.NEWSUB.F", {}, file_error::kNoSuchFile},
        {"$NEWVOL.SUB.F", {}, file_error::kNoSuchDevice},
    });

    // Made by someone else after the directories were listed.
    box.write("G/DATA/SUB/THREE", "three\n");
    box.write("G/DATA/NEWSUB/F", "new subvolume\n");
    box.write("G/NEWVOL/SUB/F", "new volume\n");
    ASSERT_EQ(rename(box.path("G/DATA/SUB/ONE").c_str(), box.path("G/DATA/SUB/One").c_str()), 0);
    read_each({
        {"$DATA.SUB.THREE", {"three"}, file_error::kEndOfFile},
        {"$DATA.NEWSUB.F", {"new subvolume"}, file_error::kEndOfFile},
        {"$NEWVOL.SUB.F", {"new volume"}, file_error::kEndOfFile},
        {"$DATA.SUB.ONE", {"one"}, file_error::kEndOfFile}, // listed as ONE, gone, found as One
    });
}

TEST_F(Files, ASpellingFoundInTheRunsListingIsKeptForTheRun) {
    box.write("G/DATA/SUB/Foo", "listed\n");
    EXPECT_EQ(read_all("$DATA.SUB.FOO").lines, std::vector<std::string>{"listed"});
    box.write("G/DATA/SUB/FOO", "made later\n"); // first in byte order, but not listed
    EXPECT_EQ(read_all("$DATA.SUB.FOO").lines, std::vector<std::string>{"listed"});
    ASSERT_TRUE(platform::begin_run(nullptr));
    EXPECT_EQ(read_all("$DATA.SUB.FOO").lines, std::vector<std::string>{"made later"});
}

// A miss in a directory that this run has listed lists it again only when
// it has changed since: its modification or change time, or an entry that
// the stand-in made in it, so that many misses in a large subvolume cost
// one listing.
TEST_F(Files, AMissListsTheDirectoryAgainOnlyWhenItChanged) {
    box.write("G/data/sub/One", "one\n");
    const std::string dir = box.path("G/data/sub");
    age_directories(box);
    ASSERT_EQ(read_all("$DATA.SUB.NONE").result, file_error::kNoSuchFile);
    ASSERT_TRUE(platform::is_listed(dir));
    const platform::Entry* listed = platform::list_directory(dir).entries.data();
    EXPECT_FALSE(platform::changed_since_listed(dir));

    EXPECT_EQ(read_all("$DATA.SUB.NONE").result, file_error::kNoSuchFile);
    EXPECT_EQ(read_all("$DATA.SUB.OTHER").result, file_error::kNoSuchFile);
    EXPECT_EQ(platform::list_directory(dir).entries.data(), listed) << "listed again, unchanged";

    box.write("G/data/sub/Late", "late\n");
    EXPECT_TRUE(platform::changed_since_listed(dir));
    EXPECT_EQ(read_all("$DATA.SUB.LATE").lines, std::vector<std::string>{"late"});
    EXPECT_FALSE(platform::changed_since_listed(dir));

    // A new EDIT file made by the stand-in, and a new subvolume.
    int16_t file_number = -1;
    ASSERT_EQ(open_for_writing("$DATA.SUB.MADE", file_number), 0);
    CLOSEEDIT(file_number);
    EXPECT_FALSE(platform::is_listed(dir));
    ASSERT_EQ(read_all("$DATA.NOSUB.NONE").result, file_error::kNoSuchFile);
    ASSERT_TRUE(platform::is_listed(box.path("G/data")));
    ASSERT_EQ(open_for_writing("$DATA.NEWSUB.MADE", file_number), 0);
    CLOSEEDIT(file_number);
    EXPECT_FALSE(platform::is_listed(box.path("G/data")));
}

TEST_F(Files, OutEditFileOfAnotherSpellingIsAppendedTo) {
    put("Log", "old\n");
    int16_t file_number = -1;
    ASSERT_EQ(open_for_writing("LOG", file_number), 0);
    write_lines(file_number, {"new"});
    CLOSEEDIT(file_number);
    EXPECT_EQ(box.read(kStartup + std::string("Log")), "old\nnew\n");
    EXPECT_FALSE(fs::exists(host_path("log")));
}

// Without a root that holds G, the first lookup of each run says so, once.
TEST(MissingRoot, OneLineARunHoweverManyNamesAreLookedUp) {
    char templ[] = "/tmp/flatcmds-noroot-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string nowhere = templ;
    const auto child = run_in_child([&nowhere] {
        test_support::Sandbox box; // pins the other settings
        unsetenv("GUARDIAN_ROOT");
        if (chdir(nowhere.c_str()) != 0) _exit(2);
        for (int run = 0; run < 2; ++run) {
            if (!platform::begin_run(nullptr)) _exit(3);
            int16_t file_number = -1;
            for (const char* name : {"A", "B", "$DATA.SUB.C"})
                if (open_for_reading(name, file_number) != file_error::kNoSuchDevice) _exit(4);
            if (open_for_writing("D", file_number) != file_error::kNoSuchDevice) _exit(5);
        }
    });
    fs::remove_all(nowhere);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(std::count(child.err.begin(), child.err.end(), '\n'), 2) << child.err;
    EXPECT_NE(child.err.find("GUARDIAN_ROOT"), std::string::npos) << child.err;
}

} // namespace
