// The table of open files: file numbers, closing, a full table.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "platform/guardian.h"

namespace {

// Checks the table of open files through the edit procedures: which numbers each call accepts,
// what it leaves as the last error, and what happens when no entry is left. Both cases start from
// files put in the sandbox and opened by name. The first ends by closing the whole table at once,
// the second fills it and frees one entry.
TEST_F(Files, FileNumbers) {
    put("cmds", "x\n");
    int16_t in = -1, out = -1;
    ASSERT_EQ(open_for_reading("cmds", in), 0);
    ASSERT_EQ(open_for_writing("log", out), 0);
    int16_t type_info[kTypeInfoWords] = {};
    int16_t last_error = -1;
    ASSERT_EQ(FILE_GETINFO_(out, &last_error, type_info), 0);
    EXPECT_EQ(type_info[kTypeInfoDeviceType], kDeviceDisk);
    EXPECT_EQ(type_info[kTypeInfoFileCode], kFileCodeEdit);
    EXPECT_EQ(last_error, 0);

    char buffer[8];
    int16_t length;
    EXPECT_EQ(WRITEEDIT(out, -2, "x", -1), file_error::kIllegalCount);
    // The refused write's error stays with the file number, so a later query still reports it.
    FILE_GETINFO_(out, &last_error, nullptr);
    EXPECT_EQ(last_error, file_error::kIllegalCount);
    EXPECT_EQ(WRITEEDIT(out, 5, "x", 1), file_error::kNotEditFile); // never replaces a line
    EXPECT_EQ(READEDIT(out, nullptr, buffer, 8, &length), file_error::kNotEditFile);
    EXPECT_EQ(WRITEEDIT(in, -2, "x", 1), file_error::kNotEditFile);
    EXPECT_EQ(WRITEX(in, "x", 1), file_error::kNotEditFile);
    for (int16_t unknown : {int16_t(-1), int16_t(999)}) {
        EXPECT_EQ(CLOSEEDIT(unknown), file_error::kNotOpen);
        EXPECT_EQ(CLOSEEDIT_(unknown), file_error::kNotOpen);
        EXPECT_EQ(FILE_GETINFO_(unknown, &last_error, type_info), file_error::kNotOpen);
        EXPECT_EQ(READEDIT(unknown, nullptr, buffer, 8, &length), file_error::kNotOpen);
        EXPECT_EQ(WRITEX(unknown, "x", 1), file_error::kNotOpen);
    }

    // Nothing closes this file by its number, so its line reaches the host through CLOSEALLEDIT at
    // the latest.
    write_lines(out, {"kept"});
    CLOSEALLEDIT();
    EXPECT_EQ(FILE_GETINFO_(in, &last_error, nullptr), file_error::kNotOpen);
    EXPECT_EQ(FILE_GETINFO_(out, &last_error, nullptr), file_error::kNotOpen);
    EXPECT_EQ(box.read(kStartup + std::string("log")), "kept\n");
}

TEST_F(Files, FullTableRefusesAnotherOpen) {
    put("cmds", "x\n");
    int16_t file_number = -1;
    int16_t error = 0;
    // The cap of 1000 ends the loop even if no open is refused; error is then 0 and the next check
    // fails.
    std::vector<int16_t> open;
    while (open.size() < 1000 && (error = open_for_reading("cmds", file_number)) == 0) open.push_back(file_number);
    EXPECT_EQ(error, file_error::kTooManyFiles);
    // It held the last good number until the refused open overwrote it.
    EXPECT_EQ(file_number, -1);
    CLOSEEDIT(open.back());
    EXPECT_EQ(open_for_reading("cmds", file_number), 0);
    EXPECT_EQ(file_number, open.back());
}

} // namespace
