#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/guardian.h"
#include "hostfs.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;

// Sorted because a directory iterator promises no order. The order is that of text, so 10 comes
// before 9, and an expected list has to be sorted the same way before it is compared.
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
    // With 4 as read and 5, 6 and 7 on disk, three numbers are taken and 8 is made; with only 5
    // and 7 there, the gap at 6 is used. In the last row the one number above n is the largest
    // that 64 bits hold and it is taken, so no job can be made.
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
        // The row without jobs writes no file, so nothing else would create the location for it.
        fs::create_directories(dir);
        for (const std::string& job : c.jobs) box.write("spool/jobs/" + job, "job " + job + "\n");
        const std::string shown = testing::PrintToString(c.jobs);

        int fd = -1;
        const int16_t error = hostfs::create_job_above(dir, c.n, fd);
        EXPECT_EQ(error, c.made ? 0 : file_error::kFileFull) << shown;
        // Goes by the error returned and not by the row, so a descriptor given against expectation
        // is closed too.
        if (error == 0) {
            EXPECT_EQ(write(fd, "new\n", 4), 4) << shown;
            close(fd);
        }

        // The whole directory is compared, so a stray file left by a failed try would show as well
        // as a wrong number.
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
