/*
 * Runs the file procedures against real host files, fifos, pipes and pseudo-terminals, and
 * compares the errors they return and the bytes they leave on the host with expected values. A
 * Files test starts from a fresh sandbox, puts files there by host path, opens them by procedure
 * name, and leaves whatever is still open to the teardown. Bodies that stop the process, raise a
 * signal or redirect standard output run in a child, which reports a failed step through its exit
 * status because the parent can't see its assertions. Written files are compared only after the
 * close or the end of the child.
 */
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/guardian.h"
#include "host.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_in_child;

// A plain char pointer, so joining it to a literal needs a std::string on one side, as in kStartup
// + std::string("log").
constexpr const char* kStartup = "G/system/startup/";

// Narrows to the 16-bit count that the procedures take; names and lines must stay within 32767
// bytes.
int16_t len(const std::string& s) { return static_cast<int16_t>(s.size()); }

// file_number is overwritten even when the open fails: it then becomes -1, which
// OpenForReadingFails checks.
int16_t open_for_reading(const std::string& name, int16_t& file_number) {
    return OPENEDIT_(name.data(), len(name), &file_number, nullptr);
}

// The access is passed by address: a pointer to 0 asks for reading and writing, where a null
// pointer asks for reading. A missing file is made, and an existing one keeps its lines.
int16_t open_for_writing(const std::string& name, int16_t& file_number) {
    const int16_t read_write = 0;
    return OPENEDIT_(name.data(), len(name), &file_number, &read_write);
}

struct Listing {
    std::vector<std::string> lines;
    int16_t result = 0; // the first result that was not a line
};

// Stops at the first non-zero result, so result is never 0 on return: it is end of file after a
// complete read, or else the error that cut the reading short.
Listing read_rest(int16_t file_number, int16_t max_length = 200) {
    Listing listing;
    // As large as the largest int16_t, so it has room for whatever max_length a caller passes.
    char buffer[32767];
    int16_t length = 0;
    while ((listing.result = READEDIT(file_number, nullptr, buffer, max_length, &length)) == 0)
        listing.lines.emplace_back(buffer, static_cast<size_t>(length));
    return listing;
}

Listing read_all(const std::string& name, int16_t max_length = 200) {
    int16_t file_number = -1;
    Listing listing;
    listing.result = open_for_reading(name, file_number);
    if (listing.result != 0) return listing;
    // Replaces the 0 of the successful open with the result that ended the reading.
    listing = read_rest(file_number, max_length);
    CLOSEEDIT(file_number);
    return listing;
}

// The record number -2 is the one used for appending; FileNumbers shows that 5 is refused. An
// ASSERT that fails here ends this function but not the test that called it.
void write_lines(int16_t file_number, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ASSERT_EQ(WRITEEDIT(file_number, -2, line.data(), len(line)), 0);
}

// Lines of ten bytes, numbered from 0.
std::string numbered_lines(int count) {
    std::string text;
    char line[16];
    for (int i = 0; i < count; ++i) {
        // Nine digits, the LF and the terminating null take 11 of the 16 bytes. The fixed width
        // puts line i at byte i * 10, which the truncation and file size tests count on.
        std::snprintf(line, sizeof line, "%09d\n", i);
        text += line;
    }
    return text;
}

class Files : public ::testing::Test {
protected:
    // The subvolume's directory has to exist before put() or a test makes links, fifos or
    // directories in it by host path.
    Files() { box.mkdir(kStartup); }
    // Runs before box is destroyed, so files are closed while their sandbox still exists.
    void TearDown() override { CLOSEALLEDIT(); }
    // A file of the default subvolume, $SYSTEM.STARTUP.
    void put(const std::string& file, const std::string& content) const { box.write(kStartup + file, content); }
    // Keeps the spelling it is given, with no matching of case, so a test must pass the name as
    // the host has it.
    std::string host_path(const std::string& file) const { return box.path(kStartup + file); }

    test_support::Sandbox box;
};

// --- Reading ----------------------------------------------------------------

TEST_F(Files, ReadsHostLinesWithoutTheirEnds) {
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    };
    // One CR is dropped, and only right before the LF or the end of the file: two CRs and an LF
    // leave one CR in the line, and a CR in the middle stays. A last line without an LF still
    // counts. NUL is ordinary data, so the last content needs its explicit size of 5; it gives a
    // line of three bytes and an unfinished line of one.
    const Case cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nlast", {"a", "last"}},
        {"a\nb\r", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},
        {"a\rb\n", {"a\rb"}},
        {"", {}},
        {"\n\n", {"", ""}},
        {std::string("x\0y\n\0", 5), {std::string("x\0y", 3), std::string(1, '\0')}},
    };
    for (const Case& c : cases) {
        put("cmds", c.content);
        const Listing listing = read_all("cmds");
        EXPECT_EQ(listing.lines, c.lines) << testing::PrintToString(c.content);
        // An unfinished last line is delivered as a line first; the end of file comes with the
        // read after it.
        EXPECT_EQ(listing.result, file_error::kEndOfFile);
    }
}

TEST_F(Files, LineLongerThanTheLimitIsAnError) {
    struct Case {
        std::string content;
        int16_t result;
    };
    // The limit is 5 and counts only the line's own bytes: 12345 with CR LF is 7 bytes in the file
    // but fits. A sixth byte fails with or without an LF. The 100000 bytes are more than an
    // int16_t length could express.
    const Case cases[] = {
        {"12345\n", 0},
        {"12345\r\n", 0},
        {"12345", 0},
        {"123456\n", file_error::kIllegalCount},
        {"123456", file_error::kIllegalCount},
        {std::string(100000, 'x') + "\n", file_error::kIllegalCount},
    };
    for (const Case& c : cases) {
        put("cmds", c.content);
        int16_t file_number = -1;
        ASSERT_EQ(open_for_reading("cmds", file_number), 0);
        char buffer[8] = {};
        int16_t length = -1;
        EXPECT_EQ(READEDIT(file_number, nullptr, buffer, 5, &length), c.result) << c.content.size();
        if (c.result == 0) {
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "12345");
        }
        // The file's last error follows the latest call, so it is compared for the successful
        // reads as well as the failed ones.
        int16_t last_error = -1;
        FILE_GETINFO_(file_number, &last_error, nullptr);
        EXPECT_EQ(last_error, c.result);
        CLOSEEDIT(file_number);
    }
}

TEST_F(Files, LinesAcrossBlockBoundariesArriveWhole) {
    std::string content;
    std::vector<std::string> expected;
    // Line i is i % 97 letters followed by its number, so lengths run from 1 to 101 bytes, below
    // read_all's limit of 200. With a CR LF after every third line, the ends fall at shifting
    // offsets in about a megabyte, and some meet a block boundary whatever the block size.
    for (int i = 0; i < 20000; ++i) {
        expected.push_back(std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26)) +
                           std::to_string(i));
        content += expected.back() + (i % 3 == 0 ? "\r\n" : "\n");
    }
    put("big", content);
    const Listing listing = read_all("big");
    EXPECT_EQ(listing.result, file_error::kEndOfFile);
    EXPECT_EQ(listing.lines, expected);
}

// The first line is record 1000 and the second 2000.
TEST_F(Files, RecordNumbersCountLinesInThousandths) {
    put("cmds", "a\nb\n");
    int16_t file_number = -1;
    ASSERT_EQ(open_for_reading("cmds", file_number), 0);
    char buffer[8];
    int16_t length;
    int32_t record = 0;
    READEDIT(file_number, &record, buffer, 8, &length);
    EXPECT_EQ(record, 1000);
    READEDIT(file_number, &record, buffer, 8, &length);
    EXPECT_EQ(record, 2000);
}

// The host file system must itself tell case apart, since twin and TWIN are made as two files.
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
    // The all-lower-case spelling wins over the others, so TWIN reads twin although a file TWIN
    // exists. For pair there is no such file; PAIR precedes Pair because A (65) sorts before a
    // (97). A name with the local node, \prod here, is looked up under G and not under E.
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
// its listing or a listed one is gone.
TEST_F(Files, UpperCaseHostNamesAreFoundAndSoAreThoseMadeDuringTheRun) {
    box.write("G/DATA/SUB/ONE", "one\n");
    box.write("G/DATA/SUB/TWO", "two\n");
    box.write("G/DATA/SUB/Two", "other two\n");
    box.write("G/DATA/OTHER/ONE", "other one\n");
    box.write("E/WEST/G/DATA/SUB/ONE", "west one\n");
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        int16_t result;
    };
    // Used before and after the host tree changes, so the second round meets the listings that the
    // first one caused.
    const auto read_each = [](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const Listing listing = read_all(c.name);
            EXPECT_EQ(listing.lines, c.lines) << c.name;
            EXPECT_EQ(listing.result, c.result) << c.name;
        }
    };
    // A missing file and a missing subvolume both give kNoSuchFile; only a missing volume gives
    // kNoSuchDevice. These three failures also set up the second round, where the same names must
    // be found.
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
    // Changes only the spelling: the listing still says ONE, which no longer exists, so a lookup
    // that trusted it would fail.
    ASSERT_EQ(rename(box.path("G/DATA/SUB/ONE").c_str(), box.path("G/DATA/SUB/One").c_str()), 0);
    read_each({
        {"$DATA.SUB.THREE", {"three"}, file_error::kEndOfFile},
        {"$DATA.NEWSUB.F", {"new subvolume"}, file_error::kEndOfFile},
        {"$NEWVOL.SUB.F", {"new volume"}, file_error::kEndOfFile},
        {"$DATA.SUB.ONE", {"one"}, file_error::kEndOfFile}, // listed as ONE, gone, found as One
    });
}

// The order of the steps is the point: the first read lists the directory, and only then does a
// better match appear.
TEST_F(Files, ASpellingFoundInTheRunsListingIsKeptForTheRun) {
    box.write("G/DATA/SUB/Foo", "listed\n");
    EXPECT_EQ(read_all("$DATA.SUB.FOO").lines, std::vector<std::string>{"listed"});
    box.write("G/DATA/SUB/FOO", "made later\n"); // first in byte order, but not listed
    // Foo is in the listing and still exists, so nothing calls for a new listing and FOO goes
    // unnoticed.
    EXPECT_EQ(read_all("$DATA.SUB.FOO").lines, std::vector<std::string>{"listed"});
    // A new run forgets the old listing. The next lookup lists both spellings and takes FOO, the
    // first in byte order.
    ASSERT_TRUE(host::begin_run(nullptr));
    EXPECT_EQ(read_all("$DATA.SUB.FOO").lines, std::vector<std::string>{"made later"});
}

// Lines appended after the open are not delivered, a truncated file ends early without an error,
// and a removed file can still be read through its open descriptor.
TEST_F(Files, FileReadsAsItStoodWhenOpened) {
    struct Case {
        const char* change;
        int lines;
    };
    // Truncated well behind the first block that is read.
    const Case cases[] = {{"appended", 40000}, {"truncated", 30000}, {"removed", 40000}};
    for (const Case& c : cases) {
        put("cmds", numbered_lines(40000));
        int16_t file_number = -1;
        ASSERT_EQ(open_for_reading("cmds", file_number), 0);
        char buffer[16];
        int16_t length;
        // Reads one line before the change, so the file is changed in the middle of being read and
        // not just between open and first read.
        ASSERT_EQ(READEDIT(file_number, nullptr, buffer, 16, &length), 0);
        const std::string change = c.change;
        // The temporary stream is closed at the end of the statement, so the ten lines are in the
        // file before reading goes on.
        if (change == "appended") std::ofstream(host_path("cmds"), std::ios::app) << numbered_lines(10);
        if (change == "truncated") {
            // At ten bytes a line, 300000 bytes keep exactly the first 30000 lines.
            ASSERT_EQ(truncate(host_path("cmds").c_str(), 300000), 0);
        }
        if (change == "removed") {
            ASSERT_EQ(unlink(host_path("cmds").c_str()), 0);
        }
        const Listing rest = read_rest(file_number, 16);
        EXPECT_EQ(rest.result, file_error::kEndOfFile) << change;
        // The 1 is the line read before the change.
        ASSERT_EQ(static_cast<int>(rest.lines.size()) + 1, c.lines) << change;
        // Numbering starts at 0, so the last line of 40000 is 39999. This shows that the tail is
        // the right one, where the count alone would not.
        EXPECT_EQ(std::stoi(rest.lines.back()), c.lines - 1) << change;
        CLOSEEDIT(file_number);
    }
}

// More lines than one block holds, so that some are in the file before a
// command file is opened.
const std::vector<std::string> kManyLines(200000, "before");

// Gives the bytes that writing these lines leaves in a file: each line, the last one too, ends in
// an LF.
std::string text_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// What OUT held when it was opened, and the lines that a command file that
// is OUT then reads.
struct OldLines {
    std::optional<std::string> content; // none: OUT is a new file
    std::vector<std::string> lines;
};

// Empty at its open, OUT still keeps its cap, although an empty file is
// otherwise read to its end.
const OldLines kOldLines[] = {{"old\n", {"old"}}, {"", {}}, {std::nullopt, {}}};

// A command file that is OUT itself reads only what it held when OUT was
// opened: the run's own lines never come back in.
TEST_F(Files, CommandFileThatIsOutReadsOnlyItsOldLines) {
    for (const OldLines& old : kOldLines) {
        const std::string shown = testing::PrintToString(old.content);
        // Clears the log of the previous case; without it the case of a new file would find old
        // contents.
        fs::remove(host_path("log"));
        if (old.content) put("log", *old.content);
        int16_t out = -1;
        // OUT has to be opened before the command file, because what the reader may see is fixed
        // by what the file held at this moment.
        ASSERT_EQ(open_for_writing("log", out), 0);
        write_lines(out, kManyLines);
        int16_t in = -1;
        ASSERT_EQ(open_for_reading("log", in), 0);
        // Written with the command file already open, so a cap taken at the reader's own open
        // would hide this line but not the 200000 before it.
        write_lines(out, {"after"});
        CLOSEEDIT(out);
        // Reads after OUT is closed, when all its lines are in the file and would turn up here if
        // the cap failed.
        const Listing listing = read_rest(in);
        CLOSEEDIT(in);
        EXPECT_EQ(listing.lines, old.lines) << shown;
        // Compares with == inside EXPECT_TRUE, so a failure prints the case and not two texts of
        // about 1.4 MB.
        EXPECT_TRUE(box.read(kStartup + std::string("log")) ==
                    old.content.value_or("") + text_of(kManyLines) + "after\n")
            << shown << ": OUT differs";
    }
}

TEST_F(Files, OpenForReadingFails) {
    box.mkdir(kStartup + std::string("adir"));
    ASSERT_EQ(mkfifo(host_path("fifo").c_str(), 0666), 0);
    // A link to itself can't be resolved by the host; the open reports that as kFileBad and not as
    // a missing file.
    ASSERT_EQ(symlink("loop", host_path("loop").c_str()), 0);
    struct Case {
        std::string name;
        int16_t error;
    };
    // The error names the first part of the name that fails: an unknown node, then an unknown
    // volume, while a missing subvolume counts as a missing file. Names with a slash or an empty
    // part are illegal and never reach the host as paths.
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
        // Starts at a plausible number, so the -1 expected below can only come from the failed
        // open.
        int16_t file_number = 5;
        EXPECT_EQ(open_for_reading(c.name, file_number), c.error) << c.name;
        EXPECT_EQ(file_number, -1) << c.name;
    }
}

TEST_F(Files, InformationByName) {
    put("cmds", "x\n");
    box.mkdir(kStartup + std::string("adir"));
    ASSERT_EQ(mkfifo(host_path("fifo").c_str(), 0666), 0);
    // $TERM stands for standard output, so its device type depends on how the tests are started;
    // the expected value is worked out to fit both.
    const int16_t home = isatty(STDOUT_FILENO) ? kDeviceTerminal : kDeviceStream;
    struct Case {
        std::string name;
        int16_t error, device, file_code;
    };
    // Only the regular file has the EDIT file code; a directory is on disk but has code 0. The
    // fifo has a device type here, although OPENEDIT_ refuses to open it. The printer is
    // recognised in either case and with or without a location.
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
        // Filled with -1, so the failing cases show that no device type or file code is reported
        // along with an error.
        int16_t type_info[kTypeInfoWords] = {-1, -1, -1, -1, -1};
        EXPECT_EQ(FILE_GETINFOBYNAME_(c.name.data(), len(c.name), type_info), c.error) << c.name;
        EXPECT_EQ(type_info[kTypeInfoDeviceType], c.device) << c.name;
        EXPECT_EQ(type_info[kTypeInfoFileCode], c.file_code) << c.name;
    }
}

TEST_F(Files, FileNumbers) {
    put("cmds", "x\n");
    // Two files are open at once, one for each direction, so a call on one can be checked against
    // the other's access.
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
    // A negative count is refused, and the next lines show that the refusal is kept as the file's
    // last error.
    EXPECT_EQ(WRITEEDIT(out, -2, "x", -1), file_error::kIllegalCount);
    FILE_GETINFO_(out, &last_error, nullptr);
    EXPECT_EQ(last_error, file_error::kIllegalCount);
    EXPECT_EQ(WRITEEDIT(out, 5, "x", 1), file_error::kNotEditFile); // never replaces a line
    // A file opened for writing can't be read, and one opened for reading refuses both WRITEEDIT
    // and WRITEX.
    EXPECT_EQ(READEDIT(out, nullptr, buffer, 8, &length), file_error::kNotEditFile);
    EXPECT_EQ(WRITEEDIT(in, -2, "x", 1), file_error::kNotEditFile);
    EXPECT_EQ(WRITEX(in, "x", 1), file_error::kNotEditFile);
    // -1 is what a failed open leaves behind, and 999 is a number that was not handed out. Each
    // procedure must answer kNotOpen for both.
    for (int16_t unknown : {int16_t(-1), int16_t(999)}) {
        EXPECT_EQ(CLOSEEDIT(unknown), file_error::kNotOpen);
        EXPECT_EQ(CLOSEEDIT_(unknown), file_error::kNotOpen);
        EXPECT_EQ(FILE_GETINFO_(unknown, &last_error, type_info), file_error::kNotOpen);
        EXPECT_EQ(READEDIT(unknown, nullptr, buffer, 8, &length), file_error::kNotOpen);
        EXPECT_EQ(WRITEX(unknown, "x", 1), file_error::kNotOpen);
    }

    // Writes after the refused calls, so the final comparison shows that OUT still works and that
    // none of the refused data reached it.
    write_lines(out, {"kept"});
    // Closes both directions at once and has to deliver the pending line, as no CLOSEEDIT follows.
    CLOSEALLEDIT();
    EXPECT_EQ(FILE_GETINFO_(in, &last_error, nullptr), file_error::kNotOpen);
    EXPECT_EQ(FILE_GETINFO_(out, &last_error, nullptr), file_error::kNotOpen);
    EXPECT_EQ(box.read(kStartup + std::string("log")), "kept\n");
}

TEST_F(Files, FullTableRefusesAnotherOpen) {
    put("cmds", "x\n");
    int16_t file_number = -1;
    int16_t error = 0;
    // Collects the numbers while the same file is opened again and again. The loop's bound of 1000
    // makes the test fail rather than run on if the table never fills.
    std::vector<int16_t> open;
    while (open.size() < 1000 && (error = open_for_reading("cmds", file_number)) == 0) open.push_back(file_number);
    EXPECT_EQ(error, file_error::kTooManyFiles);
    EXPECT_EQ(file_number, -1);
    // Uses the collected number because the refused open has set file_number to -1. Closing one
    // file frees one place, and the next open gets that same number.
    CLOSEEDIT(open.back());
    EXPECT_EQ(open_for_reading("cmds", file_number), 0);
    EXPECT_EQ(file_number, open.back());
}

TEST_F(Files, PermissionDenied) {
    put("secret", "x\n");
    put("readonly", "old\n");
    box.mkdir("G/system/locked");
    ASSERT_EQ(chmod(host_path("secret").c_str(), 0), 0);
    ASSERT_EQ(chmod(host_path("readonly").c_str(), 0444), 0);
    // Without write permission on the directory an existing file could still be opened, so the
    // case that uses it asks for a new one.
    ASSERT_EQ(chmod(box.path("G/system/locked").c_str(), 0555), 0);
    struct Case {
        std::string name;
        bool out;
    };
    const Case cases[] = {{"secret", false}, {"readonly", true}, {"$SYSTEM.LOCKED.NEW", true}};
    for (const Case& c : cases) {
        // A privileged user passes mode bits by, so the capabilities are dropped first, in a child
        // so that the test process keeps its own.
        const auto child = run_in_child([&] {
            test_support::drop_file_capabilities();
            int16_t file_number = -1;
            // The error number itself is the exit status; an open that wrongly succeeds shows up
            // as 0.
            _exit(c.out ? open_for_writing(c.name, file_number) : open_for_reading(c.name, file_number));
        });
        EXPECT_EQ(child.status, file_error::kSecurity) << c.name;
    }
    EXPECT_EQ(box.read(kStartup + std::string("readonly")), "old\n");
    // New files get lower-case host names, so this is the path that a successful open would have
    // made.
    EXPECT_FALSE(fs::exists(box.path("G/system/locked/new")));
}

// --- Writing EDIT files ---------------------------------------------------------

TEST_F(Files, OutEditFileGetsLinesAfterItsLastLine) {
    struct Case {
        std::optional<std::string> before;
        std::vector<std::string> lines;
        std::string after;
    };
    // An unfinished last line gets its LF only when a line follows: old with no new lines stays as
    // it is. After a final CR the added LF completes a CR LF. An empty line is one LF, and an open
    // without any writes still makes an empty file.
    const Case cases[] = {
        {std::nullopt, {"a", "b"}, "a\nb\n"},
        {std::nullopt, {}, ""},
        {"old\n", {"a", "b"}, "old\na\nb\n"},
        {"old", {"a"}, "old\na\n"},
        {"old", {}, "old"},
        {"old\r", {"a"}, "old\r\na\n"},
        {"", {""}, "\n"},
    };
    for (const Case& c : cases) {
        // Removes the whole subvolume, so where nothing is written before the open, the open has
        // to make the directory as well as the file.
        fs::remove_all(box.path("G/system/newsub"));
        if (c.before) box.write("G/system/newsub/newfile", *c.before);
        int16_t file_number = -1;
        // The mixed-case name must lead to newsub/newfile, both when the file exists and when it
        // is made.
        ASSERT_EQ(open_for_writing("$System.NewSub.NewFile", file_number), 0);
        write_lines(file_number, c.lines);
        // The close is where pending lines can still fail, so its result counts as much as those
        // of the writes.
        EXPECT_EQ(CLOSEEDIT(file_number), 0);
        EXPECT_EQ(box.read("G/system/newsub/newfile"), c.after) << testing::PrintToString(c.before);
    }
}

TEST_F(Files, OutEditFileOfAnotherSpellingIsAppendedTo) {
    put("Log", "old\n");
    int16_t file_number = -1;
    ASSERT_EQ(open_for_writing("LOG", file_number), 0);
    write_lines(file_number, {"new"});
    CLOSEEDIT(file_number);
    EXPECT_EQ(box.read(kStartup + std::string("Log")), "old\nnew\n");
    // A second file in lower case would mean that the existing spelling was not looked for before
    // making one.
    EXPECT_FALSE(fs::exists(host_path("log")));
}

TEST_F(Files, ManyOutLinesAreWrittenWholeAndInOrder) {
    std::vector<std::string> lines;
    std::string expected;
    // Line i is its number and i % 70 dots, 1 to 74 bytes. The changing lengths, over more than a
    // megabyte in all, make lines straddle buffer ends, and the number shows any loss or swap.
    for (int i = 0; i < 30000; ++i) {
        lines.push_back(std::to_string(i) + std::string(static_cast<size_t>(i % 70), '.'));
        expected += lines.back() + "\n";
    }
    int16_t file_number = -1;
    ASSERT_EQ(open_for_writing("log", file_number), 0);
    write_lines(file_number, lines);
    CLOSEEDIT(file_number);
    EXPECT_EQ(box.read(kStartup + std::string("log")), expected);
}

TEST_F(Files, OutEditFileThatCannotBeOpened) {
    box.mkdir(kStartup + std::string("adir"));
    ASSERT_EQ(mkfifo(host_path("fifo").c_str(), 0666), 0);
    struct Case {
        std::string name;
        int16_t error;
        // A failed open must not leave a directory for the unknown volume or node; null where
        // there is nothing to look for.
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
        if (c.never_made) {
            EXPECT_FALSE(fs::exists(box.path(c.never_made))) << c.name;
        }
    }
    // The directory was refused as a file, and nothing was made inside it either.
    EXPECT_TRUE(fs::is_empty(box.path("G/system/startup/adir")));
}

// --- Other OUT kinds, in a child whose stop hands everything to the host ------

void write_record(int16_t file_number, const std::string& line) { WRITEX(file_number, line.data(), len(line)); }

// A null last-error pointer is accepted; only the type information is asked for.
int16_t device_of(int16_t file_number) {
    int16_t type_info[kTypeInfoWords] = {};
    FILE_GETINFO_(file_number, nullptr, type_info);
    return type_info[kTypeInfoDeviceType];
}

// Ends the process when the open fails, so it is called only in a child. The status 100 + error %
// 100 stays apart from the small codes that the bodies use: error 14 gives 114.
int16_t open_out(const std::string& name) {
    int16_t file_number = -1;
    const int16_t error = FILE_OPEN_(name.data(), len(name), &file_number);
    if (error != 0) _exit(100 + error % 100);
    return file_number;
}

TEST_F(Files, HomeTerminalThatIsNotATtyIsAStream) {
    // The child's standard output is captured, so $TERM is no terminal here.
    const auto child = run_in_child([] {
        const int16_t file_number = open_out("$TERM");
        if (device_of(file_number) != kDeviceStream) _exit(2);
        // Each record becomes a line, and the empty one becomes an LF of its own, which is why the
        // expected output has two LFs in a row.
        for (const char* line : {"a", "", "b"}) write_record(file_number, line);
        PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, "a\n\nb\n");
    EXPECT_EQ(child.err, "");
}

// Standard output redirected to a command file counts as OUT there.
TEST_F(Files, CommandFileThatIsStandardOutputReadsOnlyItsOldLines) {
    const std::string path = host_path("log");
    for (const OldLines& old : kOldLines) {
        if (!old.content) continue; // the shell makes the file before the run
        const std::string shown = testing::PrintToString(*old.content);
        put("log", *old.content);
        const auto child = run_in_child([&path, &old] {
            // Must come before open_out, since $TERM stands for whatever standard output is at
            // that time. O_APPEND puts the new records behind the old content.
            dup2(open(path.c_str(), O_WRONLY | O_APPEND), STDOUT_FILENO);
            const int16_t out = open_out("$TERM");
            // More than a block of output goes first, so the file already holds lines of this run
            // when it is opened as a command file.
            for (const std::string& line : kManyLines) write_record(out, line);
            int16_t in = -1;
            if (open_for_reading("log", in) != 0) _exit(2);
            write_record(out, "after");
            // The statuses tell the steps apart: 2 is a failed open of the command file, 3 a wrong
            // set of lines.
            if (read_rest(in).lines != old.lines) _exit(3);
            PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
        });
        EXPECT_EQ(child.status, 0) << shown;
        EXPECT_TRUE(box.read(kStartup + std::string("log")) == *old.content + text_of(kManyLines) + "after\n")
            << shown << ": OUT differs";
    }
}

TEST_F(Files, SpoolerJobsAreNumbered) {
    // Job 7 makes the next one in this location 8, though 1 to 6 are free; the name notes is not a
    // number and plays no part.
    box.write("spool/abc/7", "old job\n");
    box.write("spool/abc/notes", "");
    const auto child = run_in_child([] {
        // Both names mean the location zvk, and the second job gets number 2 while the first is
        // still open and empty. $S without a location goes to default.
        const int16_t first = open_out("$S.#ZVK");
        const int16_t second = open_out("$s.#zvk");
        const int16_t plain = open_out("$S");
        const int16_t after_seven = open_out("$S.#ABC");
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
    // The new job is one more than the highest number, so 9 and 10 give 11. Signs, blanks, letters
    // and leading zeros disqualify a name: counting 0042 would give 43. The last number is
    // 18446744073709551615, the largest of 64 bits; if that or a larger one is present, the open
    // is refused, as wrapping could reuse a number.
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
        // Each case needs its location to itself. With no names listed, the directory is missing
        // and the open has to make it.
        fs::remove_all(dir);
        for (const std::string& name : c.names) box.write("spool/jobs/" + name, "");
        int16_t file_number = -1;
        const int16_t error = FILE_OPEN_("$S.#JOBS", 8, &file_number);
        const std::string shown = testing::PrintToString(c.names);
        EXPECT_EQ(error, c.next ? 0 : file_error::kFileFull) << shown;
        // Counted while the job is still open, so the file must be made by the open itself. A
        // refused open adds nothing, and no earlier job disappears.
        const auto made = static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
        EXPECT_EQ(made, c.names.size() + (c.next ? 1 : 0)) << shown;
        if (c.next) {
            EXPECT_TRUE(fs::exists(dir + "/" + c.next)) << shown;
        }
    }
}

TEST_F(Files, FifoIsOpenedWithoutWaiting) {
    ASSERT_EQ(mkfifo(host_path("fifo").c_str(), 0666), 0);
    int16_t file_number = -1;
    EXPECT_EQ(FILE_OPEN_("fifo", 4, &file_number), file_error::kDeviceDown); // no reader
    EXPECT_EQ(file_number, -1);

    // O_NONBLOCK lets the reading end open at once without a writer. It has to be open before the
    // child runs, or the child's open would fail like the one above.
    const int reader = open(host_path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto child = run_in_child([] {
        const int16_t out = open_out("fifo");
        write_record(out, "through");
        PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
    });
    EXPECT_EQ(child.status, 0);
    char buffer[64];
    // The child has ended, but the record stays in the fifo while this reader holds it open. If
    // nothing was written, the read returns without waiting.
    const ssize_t got = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "through\n");
}

// Unlike OPENEDIT_ for writing, FILE_OPEN_ makes no disk file: a missing one is an error. An
// existing one is appended to in the same way, with the LF that old lacks put in first.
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
    CLOSEEDIT(file_number);
    EXPECT_EQ(box.read(kStartup + std::string("log")), "old\nnew\n");
}

// --- The process stop -------------------------------------------------------------

// Writes lines to a new EDIT file, then stops normally with the code.
void list_into(const std::string& name, int lines, const int16_t* completion_code = nullptr) {
    int16_t file_number = -1;
    if (open_for_writing(name, file_number) != 0) _exit(100);
    const std::string text = numbered_lines(lines);
    // The text is built once and sliced: line i is the 9 bytes from i * 10, without the LF, which
    // WRITEEDIT supplies.
    for (int i = 0; i < lines; ++i) WRITEEDIT(file_number, -2, text.data() + i * 10, 9);
    PROCESS_STOP_(nullptr, nullptr, 0, completion_code);
}

void limit_file_size(rlim_t bytes) {
    // The signal's default action would end the process at the limit; ignored, it lets the write
    // fail so that the stop can report the loss.
    signal(SIGXFSZ, SIG_IGN);
    // Sets the soft and the hard limit alike. They last for the life of the process, so only a
    // child may call this.
    const rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A BREAK answered on a terminal OUT, while a write to /dev/full is lost.
void break_after_lost_write(const std::string& full_path) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(100);
    // Makes the pseudo-terminal standard output before $TERM is opened, so that OUT is a terminal
    // and has a BREAK key.
    dup2(slave, STDOUT_FILENO);
    const int16_t terminal = open_out("$TERM");
    // The link gives the device a name in the default subvolume, and FULL finds it as full. The
    // host's /dev/full refuses every write for lack of space.
    if (symlink("/dev/full", full_path.c_str()) != 0) _exit(101);
    write_record(open_out("FULL"), "lost");
    // On a terminal OUT this does not end the process; the next write to the terminal takes the
    // BREAK. The stop must then end with 128 + SIGINT and say nothing of the lost record.
    raise(SIGINT);
    write_record(terminal, "broken");
    PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
}

void write_to_closed_pipe(void (*on_sigpipe)(int)) {
    // Set before the output is opened, so the run finds the disposition that its caller chose.
    signal(SIGPIPE, on_sigpipe);
    int ends[2];
    if (pipe(ends) != 0) _exit(100);
    // With the only reading end closed, the first write that reaches the pipe raises SIGPIPE or,
    // where that is ignored, fails.
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    write_record(open_out("$TERM"), "lost");
    PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
}

TEST_F(Files, ProcessStop) {
    // The list would be 200000 bytes, so the limit cuts it after 10000 whole lines and 5 bytes of
    // the next.
    constexpr rlim_t kLimit = 100005;
    struct Case {
        const char* what;
        std::function<void()> body;
        int status;
        std::string err_start;
    };
    // Static, so that lambdas without a capture can pass its address.
    static const int16_t code2 = 2;
    // Lost output turns a normal stop's 0 into 1, but a completion code of 2 stays, with the same
    // message. An abnormal stop gives 1 and prints its text. A reader that has gone is no
    // incomplete OUT: the run ends by SIGPIPE or, with that ignored, quietly with 0.
    const Case cases[] = {
        {"normal", [] { list_into("log", 20000); }, 0, ""},
        {"completion code", [] { list_into("log", 20000, &code2); }, 2, ""},
        {"abnormal",
         [] {
             const int16_t abnormal = 1;
             PROCESS_STOP_(&abnormal, "Can't open OUT file", 19, nullptr);
         },
         1, "Can't open OUT file\n"},
        {"abnormal after a failed request",
         [] {
             // The failed open is remembered: the abnormal stop adds a second line with the name
             // filled out by its node, and with the error's number and meaning.
             int16_t file_number = -1;
             FILE_OPEN_("$NOVOL.SUB.LIST", 15, &file_number);
             const int16_t abnormal = 1;
             PROCESS_STOP_(&abnormal, "Can't open OUT file", 19, nullptr);
         },
         1,
         "Can't open OUT file\nflatcmds: \\PROD.$NOVOL.SUB.LIST: error 14 (no such volume, device or process)\n"},
        {"file size limit",
         [] {
             limit_file_size(kLimit);
             list_into("log", 20000);
         },
         1, "flatcmds: OUT is incomplete: error 45 (disk full or file too large)\n"},
        {"file size limit, code 2",
         [] {
             limit_file_size(kLimit);
             list_into("log", 20000, &code2);
         },
         2, "flatcmds: OUT is incomplete: error 45 (disk full or file too large)\n"},
        {"BREAK after a lost write", [this] { break_after_lost_write(host_path("full")); }, 128 + SIGINT, ""},
        {"full device",
         [] {
             const int full = open("/dev/full", O_WRONLY);
             dup2(full, STDOUT_FILENO);
             write_record(open_out("$TERM"), "lost");
             PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
         },
         1, "flatcmds: OUT is incomplete: error 45 (disk full or file too large)\n"},
        {"reader gone", [] { write_to_closed_pipe(SIG_DFL); }, 128 + SIGPIPE, ""},
        {"reader gone, SIGPIPE ignored", [] { write_to_closed_pipe(SIG_IGN); }, 0, ""},
    };
    for (const Case& c : cases) {
        // Removes the previous case's list, which would otherwise be appended to and move the
        // point where the limit strikes.
        fs::remove(host_path("log"));
        const auto child = run_in_child(c.body);
        EXPECT_EQ(child.status, c.status) << c.what;
        // Only the start is compared, and an empty start would match anything. The next two checks
        // close that gap: output must be absent when none is expected, and have as many lines as
        // expected.
        EXPECT_EQ(child.err.substr(0, c.err_start.size()), c.err_start) << c.what;
        EXPECT_EQ(child.err.empty(), c.err_start.empty()) << c.what << ": " << child.err;
        EXPECT_EQ(std::count(child.err.begin(), child.err.end(), '\n'), std::count(c.err_start.begin(), c.err_start.end(), '\n'))
            << c.what;
    }
}

TEST_F(Files, WriteCutByTheHostLeavesOldLinesIntact) {
    const std::string old = "old line\nold line without LF";
    put("log", old);
    const auto child = run_in_child([] {
        // The limit counts the old text too: 28 bytes and the added LF leave 199971 bytes, which
        // is 19997 whole lines and one byte of the next.
        limit_file_size(200000);
        list_into("log", 40000);
    });
    EXPECT_EQ(child.status, 1);
    const std::string after = box.read(kStartup + std::string("log"));
    const std::string expected = old + "\n" + numbered_lines(40000);
    // The file is filled right up to the limit, so everything the host would take was written.
    ASSERT_EQ(after.size(), 200000u);
    // Comparing the whole prefix shows that the old lines are unchanged and the new ones follow
    // without a gap.
    EXPECT_EQ(after, expected.substr(0, after.size()));
}

// --- BREAK --------------------------------------------------------------------------

TEST_F(Files, BreakOnTerminalFailsTheNextWrite) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const auto child = run_in_child([slave] {
        // $TERM is opened after this, so the child's OUT is the pseudo-terminal whose other end
        // the parent reads.
        dup2(slave, STDOUT_FILENO);
        const int16_t file_number = open_out("$TERM");
        if (device_of(file_number) != kDeviceTerminal) _exit(2);
        if (WRITEX(file_number, "one", 3) != 0) _exit(3);
        raise(SIGINT);
        // The write after the BREAK is refused as a whole: its record must not appear on the
        // terminal.
        if (WRITEX(file_number, "two", 3) != file_error::kBreakOnTerminal) _exit(4);
        int16_t last_error = 0;
        FILE_GETINFO_(file_number, &last_error, nullptr);
        if (last_error != file_error::kBreakOnTerminal) _exit(5);
        // The BREAK is reported once; the write after it works again.
        if (WRITEX(file_number, "three", 5) != 0) _exit(6);
        // Leaves without PROCESS_STOP_, so the lines seen below must have gone to the terminal as
        // they were written.
        _exit(0);
    });
    EXPECT_EQ(child.status, 0);
    // The parent still holds the slave, so the master would show no end of file. Without
    // O_NONBLOCK the loop would wait for ever once the output is drained.
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string shown;
    char buffer[256];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(got));
    close(master);
    close(slave);
    // Searches for the words instead of comparing the text, because a terminal may turn an LF into
    // CR LF.
    EXPECT_NE(shown.find("one"), std::string::npos) << shown;
    EXPECT_NE(shown.find("three"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("two"), std::string::npos) << shown;
}

TEST_F(Files, CtrlCEndsTheRunWhenOutIsNoTerminal) {
    const auto child = run_in_child([] {
        open_out("$TERM");
        raise(SIGINT);
        // Reached only if the signal did not end the run; the status 0 then fails the test.
        _exit(0);
    });
    EXPECT_EQ(child.status, 128 + SIGINT);
}

// A job that a script started in the background keeps SIGINT ignored: a
// terminal OUT then has no BREAK key.
TEST_F(Files, NoBreakKeyWhenSigintStartsIgnored) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const auto child = run_in_child([slave] {
        // Comes before $TERM is opened, as it would be when inherited from the script.
        signal(SIGINT, SIG_IGN);
        dup2(slave, STDOUT_FILENO);
        const int16_t file_number = open_out("$TERM");
        raise(SIGINT);
        // Neither ends the run nor counts as BREAK, so the write must succeed.
        if (WRITEX(file_number, "one", 3) != 0) _exit(3);
        struct sigaction action = {};
        sigaction(SIGINT, nullptr, &action);
        // Reads the disposition back: opening a terminal OUT must not have put a handler in place
        // of the ignored signal.
        _exit(action.sa_handler == SIG_IGN ? 0 : 4);
    });
    close(master);
    close(slave);
    EXPECT_EQ(child.status, 0);
}

} // namespace

namespace {

// Without a root that holds G, the first lookup of each run says so, once.
TEST(MissingRoot, OneLineARunHoweverManyNamesAreLookedUp) {
    char templ[] = "/tmp/flatcmds-noroot-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string nowhere = templ;
    // The child keeps the changes to the environment and the working directory away from the other
    // tests.
    const auto child = run_in_child([&nowhere] {
        test_support::Sandbox box; // pins the other settings
        unsetenv("GUARDIAN_ROOT");
        // The directory is new and empty, so no G can be found from the working directory either.
        if (chdir(nowhere.c_str()) != 0) _exit(2);
        // Each run looks up four names and must print one line, so two runs give two lines and not
        // eight. The second run also shows that begin_run makes the message due again.
        for (int run = 0; run < 2; ++run) {
            if (!host::begin_run(nullptr)) _exit(3);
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

namespace {

// Reads through the host's own stream, independent of the procedures, and serves as the reference
// for what they deliver. Only the LF is removed.
std::vector<std::string> lines_of_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A file that the host reports as empty when it is opened is read as cat
// reads it, to its end: a pseudo-file under /proc through a link in the
// tree, and an empty file that has grown once opened.
TEST_F(Files, FileReportedEmptyWhenOpenedIsReadToItsEnd) {
    const std::string pseudo = "/proc/sys/kernel/ostype";
    struct stat st;
    ASSERT_EQ(stat(pseudo.c_str(), &st), 0);
    // A precondition: the case tests nothing unless the host reports size 0 for a file that has
    // contents.
    ASSERT_EQ(st.st_size, 0) << "the host reports a size for " << pseudo;
    ASSERT_EQ(symlink(pseudo.c_str(), host_path("ostype").c_str()), 0);
    const std::vector<std::string> own_read = lines_of_host_file(pseudo);
    // Without this, two empty lists would compare equal and pass.
    ASSERT_FALSE(own_read.empty());
    const Listing listing = read_all("ostype");
    EXPECT_EQ(listing.lines, own_read);
    EXPECT_EQ(listing.result, file_error::kEndOfFile);

    put("grows", "");
    int16_t file_number = -1;
    // Opened while still empty, which lifts the limit that a file with contents has: there, lines
    // appended after the open are not read.
    ASSERT_EQ(open_for_reading("grows", file_number), 0);
    // The stream is closed at the end of the statement, so both lines are in the file before the
    // first read.
    std::ofstream(host_path("grows"), std::ios::app) << "a\nb\n";
    const Listing grown = read_rest(file_number);
    CLOSEEDIT(file_number);
    EXPECT_EQ(grown.lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(grown.result, file_error::kEndOfFile);
}

} // namespace
