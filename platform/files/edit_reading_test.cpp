// EDIT files read by name: their lines, the limit, the file as it stood when
// it was opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "platform/guardian.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_in_child;

TEST_F(Files, ReadsHostLinesWithoutTheirEnds) {
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    };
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
        EXPECT_EQ(listing.result, file_error::kEndOfFile);
    }
}

TEST_F(Files, LineLongerThanTheLimitIsAnError) {
    struct Case {
        std::string content;
        int16_t result;
    };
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
        int16_t last_error = -1;
        FILE_GETINFO_(file_number, &last_error, nullptr);
        EXPECT_EQ(last_error, c.result);
        CLOSEEDIT(file_number);
    }
}

TEST_F(Files, LinesAcrossBlockBoundariesArriveWhole) {
    std::string content;
    std::vector<std::string> expected;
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
        ASSERT_EQ(READEDIT(file_number, nullptr, buffer, 16, &length), 0);
        const std::string change = c.change;
        if (change == "appended") std::ofstream(host_path("cmds"), std::ios::app) << numbered_lines(10);
        if (change == "truncated") {
            ASSERT_EQ(truncate(host_path("cmds").c_str(), 300000), 0);
        }
        if (change == "removed") {
            ASSERT_EQ(unlink(host_path("cmds").c_str()), 0);
        }
        const Listing rest = read_rest(file_number, 16);
        EXPECT_EQ(rest.result, file_error::kEndOfFile) << change;
        ASSERT_EQ(static_cast<int>(rest.lines.size()) + 1, c.lines) << change;
        EXPECT_EQ(std::stoi(rest.lines.back()), c.lines - 1) << change;
        CLOSEEDIT(file_number);
    }
}

// A file that shrinks while it is read ends at its new end and gives no line
// that it never held: the piece of a line that the first block's read cut,
// read before the file shrank, is no line. The first read takes 128 KiB:
// lines of 10 bytes cut one there, lines of 8 bytes end there.
TEST_F(Files, FileThatShrinksOrGrowsWhileReadGivesNoLineItNeverHeld) {
    constexpr off_t kFirstRead = 128 * 1024;
    struct Case {
        const char* what;
        int line_bytes;     // with its LF
        std::string tail;   // after 40000 lines
        off_t truncated_to; // -1: appended to instead
        int lines;
        std::string last;
    };
    const Case cases[] = {
        {"truncated to nothing, in a line", 10, "", 0, 13107, "000013106"},
        {"truncated to nothing, at a line end", 8, "", 0, 16384, "0016383"},
        {"truncated below what was read, in a line", 10, "", 100000, 13107, "000013106"},
        {"truncated to what was read, in a line: its last line now", 10, "", kFirstRead, 13108, "00"},
        {"appended to after an unended last line", 10, "tail", -1, 40001, "tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content;
        char line[16];
        for (int i = 0; i < 40000; ++i) {
            std::snprintf(line, sizeof line, "%0*d\n", c.line_bytes - 1, i);
            content += line;
        }
        put("cmds", content + c.tail);
        int16_t file_number = -1;
        ASSERT_EQ(open_for_reading("cmds", file_number), 0);
        char buffer[16];
        int16_t length;
        ASSERT_EQ(READEDIT(file_number, nullptr, buffer, 16, &length), 0);
        if (c.truncated_to >= 0) {
            ASSERT_EQ(truncate(host_path("cmds").c_str(), c.truncated_to), 0);
        } else {
            std::ofstream(host_path("cmds"), std::ios::app) << "more\n";
        }
        const Listing rest = read_rest(file_number, 16);
        CLOSEEDIT(file_number);
        EXPECT_EQ(rest.result, file_error::kEndOfFile);
        ASSERT_EQ(static_cast<int>(rest.lines.size()) + 1, c.lines);
        EXPECT_EQ(rest.lines.back(), c.last);
    }
}

// More lines than one block holds, so that some are in the file before a
// command file is opened.
const std::vector<std::string> kManyLines(200000, "before");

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
        fs::remove(host_path("log"));
        if (old.content) put("log", *old.content);
        int16_t out = -1;
        ASSERT_EQ(open_for_writing("log", out), 0);
        write_lines(out, kManyLines);
        int16_t in = -1;
        ASSERT_EQ(open_for_reading("log", in), 0);
        write_lines(out, {"after"});
        CLOSEEDIT(out);
        const Listing listing = read_rest(in);
        CLOSEEDIT(in);
        EXPECT_EQ(listing.lines, old.lines) << shown;
        EXPECT_TRUE(box.read(kStartup + std::string("log")) ==
                    old.content.value_or("") + text_of(kManyLines) + "after\n")
            << shown << ": OUT differs";
    }
}

// Standard output redirected to a command file counts as OUT there.
TEST_F(Files, CommandFileThatIsStandardOutputReadsOnlyItsOldLines) {
    const std::string path = host_path("log");
    for (const OldLines& old : kOldLines) {
        if (!old.content) continue; // the shell makes the file before the run
        const std::string shown = testing::PrintToString(*old.content);
        put("log", *old.content);
        const auto child = run_in_child([&path, &old] {
            dup2(open(path.c_str(), O_WRONLY | O_APPEND), STDOUT_FILENO);
            const int16_t out = open_out("$TERM");
            for (const std::string& line : kManyLines) write_record(out, line);
            int16_t in = -1;
            if (open_for_reading("log", in) != 0) _exit(2);
            write_record(out, "after");
            if (read_rest(in).lines != old.lines) _exit(3);
            PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
        });
        EXPECT_EQ(child.status, 0) << shown;
        EXPECT_TRUE(box.read(kStartup + std::string("log")) == *old.content + text_of(kManyLines) + "after\n")
            << shown << ": OUT differs";
    }
}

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
    ASSERT_EQ(st.st_size, 0) << "the host reports a size for " << pseudo;
    ASSERT_EQ(symlink(pseudo.c_str(), host_path("ostype").c_str()), 0);
    const std::vector<std::string> own_read = lines_of_host_file(pseudo);
    ASSERT_FALSE(own_read.empty());
    const Listing listing = read_all("ostype");
    EXPECT_EQ(listing.lines, own_read);
    EXPECT_EQ(listing.result, file_error::kEndOfFile);

    // One unended line, read to its end although the host says that the
    // file is shorter than what was read.
    ASSERT_EQ(symlink("/proc/self/cmdline", host_path("cmdline").c_str()), 0);
    const Listing unended = read_all("cmdline", 32767);
    EXPECT_EQ(unended.lines, lines_of_host_file("/proc/self/cmdline"));
    EXPECT_EQ(unended.lines.size(), 1u);

    put("grows", "");
    int16_t file_number = -1;
    ASSERT_EQ(open_for_reading("grows", file_number), 0);
    std::ofstream(host_path("grows"), std::ios::app) << "a\nb\n";
    const Listing grown = read_rest(file_number);
    CLOSEEDIT(file_number);
    EXPECT_EQ(grown.lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(grown.result, file_error::kEndOfFile);
}

} // namespace
