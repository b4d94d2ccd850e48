// Files opened by name: the kinds that a name can be, and the errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "platform/guardian.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_in_child;

// Each name is refused at its own step: a name that does not parse or complete fails before any
// lookup, a process name is turned away by not_a_disk_file, and the rest fail in find_file or on
// the check that the file found is regular.
TEST_F(Files, OpenForReadingFails) {
    box.mkdir(kStartup + std::string("adir"));
    ASSERT_EQ(mkfifo(host_path("fifo").c_str(), 0666), 0);
    // The link points to itself, so following it never reaches a file; the "loop" case below
    // expects this to be told apart from a name that is missing.
    ASSERT_EQ(symlink("loop", host_path("loop").c_str()), 0);
    struct Case {
        std::string name;
        int16_t error;
    };
    const Case cases[] = {
        {"adir", file_error::kNotEditFile},
        {"fifo", file_error::kNotEditFile}, // recognised before any open: never waits for a writer
        {"$TERM", file_error::kNotEditFile},
        {"$S.#ZVK", file_error::kNotEditFile},
        {"nofile", file_error::kNoSuchFile},
        {"nosub.file", file_error::kNoSuchFile},
        {"a..b", file_error::kIllegalName},
        {"../../etc", file_error::kIllegalName},
        {"", file_error::kIllegalName},
        {"$NOVOL.SUB.FILE", file_error::kNoSuchDevice},
        {"$OTHER", file_error::kNoSuchDevice},
        {"\\NONODE.$SYSTEM.STARTUP.FILE", file_error::kNoSuchNode},
        {"loop", file_error::kFileBad},
    };
    for (const Case& c : cases) {
        // Starting from 5 shows that the failing open itself sets the number to -1, rather than
        // leaving the caller's value.
        int16_t file_number = 5;
        EXPECT_EQ(open_for_reading(c.name, file_number), c.error) << c.name;
        EXPECT_EQ(file_number, -1) << c.name;
    }
}

TEST_F(Files, InformationByName) {
    put("cmds", "x\n");
    box.mkdir(kStartup + std::string("adir"));
    ASSERT_EQ(mkfifo(host_path("fifo").c_str(), 0666), 0);
    // The expected device follows the standard output of the test run, since terminal_device asks
    // isatty of the same descriptor: a run at a terminal expects kDeviceTerminal, a piped run
    // kDeviceStream.
    const int16_t home = isatty(STDOUT_FILENO) ? kDeviceTerminal : kDeviceStream;
    struct Case {
        std::string name;
        int16_t error, device, file_code;
    };
    const Case cases[] = {
        {"CMDS", 0, kDeviceDisk, kFileCodeEdit},
        {"adir", 0, kDeviceDisk, 0},
        {"fifo", 0, kDeviceStream, 0},
        {"$TERM", 0, home, 0},
        {"$S", 0, kDevicePrinter, 0},
        {"$s.#zvk", 0, kDevicePrinter, 0},
        {"$OTHER", file_error::kNoSuchDevice, -1, -1},
        {"nofile", file_error::kNoSuchFile, -1, -1},
        {"$NOVOL.SUB.FILE", file_error::kNoSuchDevice, -1, -1},
        {"\\NONODE.FILE", file_error::kNoSuchNode, -1, -1},
        {"a/b", file_error::kIllegalName, -1, -1},
    };
    for (const Case& c : cases) {
        // The -1 words separate "not written" from "written as 0": info_by_name returns an error
        // before it touches type_info, so failures keep -1, while "adir" must come back with file
        // code 0.
        int16_t type_info[kTypeInfoWords] = {-1, -1, -1, -1, -1};
        EXPECT_EQ(FILE_GETINFOBYNAME_(c.name.data(), len(c.name), type_info), c.error) << c.name;
        EXPECT_EQ(type_info[kTypeInfoDeviceType], c.device) << c.name;
        EXPECT_EQ(type_info[kTypeInfoFileCode], c.file_code) << c.name;
    }
}

TEST_F(Files, PermissionDenied) {
    put("secret", "x\n");
    put("readonly", "old\n");
    box.mkdir("G/system/locked");
    // Each mode blocks another step: 0 the read, 0444 the O_RDWR open of an existing file, and
    // 0555 on the directory the creation of a new entry in it.
    ASSERT_EQ(chmod(host_path("secret").c_str(), 0), 0);
    ASSERT_EQ(chmod(host_path("readonly").c_str(), 0444), 0);
    ASSERT_EQ(chmod(box.path("G/system/locked").c_str(), 0555), 0);
    struct Case {
        std::string name;
        bool out;
    };
    const Case cases[] = {{"secret", false}, {"readonly", true}, {"$SYSTEM.LOCKED.NEW", true}};
    for (const Case& c : cases) {
        const auto child = run_in_child([&] {
            // A process with root's capabilities passes over mode bits, so without this the opens
            // would succeed under root. It is done in the child, so the test process keeps its
            // own.
            test_support::drop_file_capabilities();
            int16_t file_number = -1;
            // The error travels as the exit status, which keeps only the low 8 bits, so this works
            // for errors from 0 to 255.
            _exit(c.out ? open_for_writing(c.name, file_number) : open_for_reading(c.name, file_number));
        });
        EXPECT_EQ(child.status, file_error::kSecurity) << c.name;
    }
    EXPECT_EQ(box.read(kStartup + std::string("readonly")), "old\n");
    EXPECT_FALSE(fs::exists(box.path("G/system/locked/new")));
}

TEST_F(Files, OutEditFileThatCannotBeOpened) {
    box.mkdir(kStartup + std::string("adir"));
    // For an existing name, open_edit_to_append checks for a regular file before it opens
    // anything, so the FIFO is refused without needing a reader.
    ASSERT_EQ(mkfifo(host_path("fifo").c_str(), 0666), 0);
    struct Case {
        std::string name;
        int16_t error;
        const char* never_made; // below the root
    };
    const Case cases[] = {
        {"adir", file_error::kNotEditFile, nullptr},
        {"fifo", file_error::kNotEditFile, nullptr},
        {"$TERM", file_error::kNotEditFile, nullptr},
        {"$NOVOL.SUB.FILE", file_error::kNoSuchDevice, "G/novol"},
        {"\\NONODE.$SYSTEM.SUB.FILE", file_error::kNoSuchNode, "E/nonode"},
        {"$SYSTEM.A.B.C", file_error::kIllegalName, nullptr},
    };
    for (const Case& c : cases) {
        int16_t file_number = 5;
        EXPECT_EQ(open_for_writing(c.name, file_number), c.error) << c.name;
        EXPECT_EQ(file_number, -1);
        // Null marks the cases with no path to look for; for the others, a refused name must not
        // leave a new volume or node directory behind.
        if (c.never_made) {
            EXPECT_FALSE(fs::exists(box.path(c.never_made))) << c.name;
        }
    }
    EXPECT_TRUE(fs::is_empty(box.path("G/system/startup/adir")));
}

TEST_F(Files, HomeTerminalThatIsNotATtyIsAStream) {
    const auto child = run_in_child([] {
        const int16_t file_number = open_out("$TERM");
        // The child's standard output is captured, not a terminal, so open_terminal takes it as
        // kStream. Status 2 tells this failure from the 0 expected below.
        if (device_of(file_number) != kDeviceStream) _exit(2);
        for (const char* line : {"a", "", "b"}) write_record(file_number, line);
        // Nothing closes the file before this, so the captured text also shows that stopping hands
        // over lines still held in the block.
        PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "a\n\nb\n");
    EXPECT_EQ(child.err, "");
}

TEST_F(Files, FifoIsOpenedWithoutWaiting) {
    ASSERT_EQ(mkfifo(host_path("fifo").c_str(), 0666), 0);
    int16_t file_number = -1;
    // A write-only open with O_NONBLOCK fails with ENXIO when a FIFO has no reader, and
    // stream_open_error turns that into kDeviceDown because the file is a FIFO.
    EXPECT_EQ(FILE_OPEN_("fifo", 4, &file_number), file_error::kDeviceDown); // no reader
    EXPECT_EQ(file_number, -1);

    // The reader must exist before the child opens the FIFO for writing. O_NONBLOCK lets this open
    // return although there is no writer yet.
    const int reader = open(host_path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto child = run_in_child([] {
        const int16_t out = open_out("fifo");
        write_record(out, "through");
        PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
    });
    EXPECT_EQ(child.status, 0);
    char buffer[64];
    // The child has ended, but its 8 bytes, "through\n", stay in the FIFO while this reader is
    // open. With nothing there, read returns 0 or -1, and the comparison sees an empty string.
    const ssize_t got = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "through\n");
}

TEST_F(Files, FileOpenOfDiskFiles) {
    box.mkdir(kStartup + std::string("adir"));
    int16_t file_number = -1;
    EXPECT_EQ(FILE_OPEN_("adir", 4, &file_number), file_error::kNotEditFile);
    EXPECT_EQ(FILE_OPEN_("nofile", 6, &file_number), file_error::kNoSuchFile);
    EXPECT_EQ(FILE_OPEN_("$OTHER", 6, &file_number), file_error::kNoSuchDevice);
    EXPECT_EQ(file_number, -1);
    put("log", "old");
    ASSERT_EQ(FILE_OPEN_("log", 3, &file_number), 0);
    write_record(file_number, "new");
    // CLOSEEDIT accepts this number because a regular file opened by FILE_OPEN_ becomes a
    // kEditWriter; a stream would get kNotEditFile. Closing flushes the record before the file is
    // read back.
    CLOSEEDIT(file_number);
    // The file held "old" without a line end, so that line has to be ended before the new record;
    // otherwise the result would be "oldnew\n".
    EXPECT_EQ(box.read(kStartup + std::string("log")), "old\nnew\n");
}

} // namespace
