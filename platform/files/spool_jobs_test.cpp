/*
 * Checks how a new spooler job gets its number. One test hands platform::create_job_above an
 * outdated highest number directly; the other two open $S names and look at the job files that
 * appear under spool/ in the sandbox. The table-driven tests reuse one directory, so each case
 * empties it first.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "files/lookup.h"
#include "platform/guardian.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_in_child;

// Sorted because a directory is listed in no fixed order. The order is by text, so 10 comes before
// 9, and a list compared with this one has to be sorted the same way.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A run read the highest job as n, and another run made job n+1 before it
// created its own: the job made is the next free one, and the jobs already
// there keep their bytes. Writing through the new job shows which it is.
TEST(SpoolJobs, AStaleHighestJobGivesTheNextFreeJob) {
    test_support::Sandbox box;
    // With 4 as the highest read, 5 is tried first: jobs 5 and 7 leave 6 free, while 5, 6 and 7
    // push the new job to 8. In the last case the one number above n is taken and 64 bits hold
    // none higher.
    const struct {
        std::vector<std::string> jobs; // already in the location
        uint64_t n;                    // the highest job as read
        const char* made;              // the new job; none: 45
    } cases[] = {
        {{}, 0, "1"},
        {{"5"}, 4, "6"},
        {{"5", "6", "7"}, 4, "8"},
        {{"5", "7"}, 4, "6"},
        {{"18446744073709551615"}, 18446744073709551614u, nullptr},
    };
    for (const auto& c : cases) {
        const std::string dir = box.path("spool/jobs");
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string& job : c.jobs) box.write("spool/jobs/" + job, "job " + job + "\n");
        const std::string shown = testing::PrintToString(c.jobs);

        int fd = -1;
        const int16_t error = platform::create_job_above(dir, c.n, fd);
        EXPECT_EQ(error, c.made ? 0 : file_error::kFileFull) << shown;
        if (error == 0) {
            EXPECT_EQ(write(fd, "new\n", 4), 4) << shown;
            close(fd);
        }

        // Comparing the whole directory also shows that a refused job leaves no file behind.
        std::vector<std::string> expected = c.jobs;
        if (c.made) expected.push_back(c.made);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in(dir), expected) << shown;
        for (const std::string& job : c.jobs) EXPECT_EQ(box.read("spool/jobs/" + job), "job " + job + "\n") << shown;
        if (c.made) {
            EXPECT_EQ(box.read("spool/jobs/" + std::string(c.made)), "new\n") << shown;
        }
    }
}

TEST_F(Files, SpoolerJobsAreNumbered) {
    box.write("spool/abc/7", "old job\n");
    box.write("spool/abc/notes", "");
    // PROCESS_STOP_ does not return, so the opens run in a child and the parent reads the files
    // after it has ended.
    const auto child = run_in_child([] {
        const int16_t first = open_out("$S.#ZVK");
        const int16_t second = open_out("$s.#zvk");
        const int16_t plain = open_out("$S");
        const int16_t after_seven = open_out("$S.#ABC");
        // An exit status other than 0 carries the failure to the parent's check.
        if (device_of(first) != kDevicePrinter) _exit(2);
        write_record(first, "one");
        write_record(second, "two");
        write_record(plain, "plain");
        write_record(after_seven, "eight");
        PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(box.read("spool/zvk/1"), "one\n");
    EXPECT_EQ(box.read("spool/zvk/2"), "two\n");
    EXPECT_EQ(box.read("spool/default/1"), "plain\n");
    EXPECT_EQ(box.read("spool/abc/8"), "eight\n");
    EXPECT_EQ(box.read("spool/abc/7"), "old job\n");
}

TEST_F(Files, SpoolerJobNumbersAreNeverWrapped) {
    struct Case {
        std::vector<std::string> names; // already in the location
        const char* next;               // the new job; none: the open fails with 45
    };
    // Only plain decimal names without leading zeros count: 0042 is passed over, so 10 gives 11. A
    // plain number too big for 64 bits still counts, and leaves no next job.
    const Case cases[] = {
        {{}, "1"},
        {{"0"}, "1"},
        {{"4294967295"}, "4294967296"},
        {{"9", "10", "0042", "12a", "-20", "+30", "1e3", " 40", "notes"}, "11"},
        {{"018446744073709551616"}, "1"},
        {{"18446744073709551614"}, "18446744073709551615"},
        {{"18446744073709551615"}, nullptr},
        {{"5", "18446744073709551616"}, nullptr},
        {{"99999999999999999999999"}, nullptr},
    };
    for (const Case& c : cases) {
        const std::string dir = box.path("spool/jobs");
        fs::remove_all(dir);
        // With no names nothing is written here, so the open has to make the location itself.
        for (const std::string& name : c.names) box.write("spool/jobs/" + name, "");
        int16_t file_number = -1;
        const int16_t error = FILE_OPEN_("$S.#JOBS", 8, &file_number);
        const std::string shown = testing::PrintToString(c.names);
        EXPECT_EQ(error, c.next ? 0 : file_error::kFileFull) << shown;
        // A failed open must add no entry.
        const auto made = static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
        EXPECT_EQ(made, c.names.size() + (c.next ? 1 : 0)) << shown;
        if (c.next) {
            EXPECT_TRUE(fs::exists(dir + "/" + c.next)) << shown;
        }
    }
}
