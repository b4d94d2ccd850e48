#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "output/display.h"
#include "output/out.h"
#include "platform/guardian.h"
#include "platform/testing.h"
#include "support/sandbox.h"
#include "support/terminal.h"

using test_support::run_in_child;
using test_support::Sandbox;

namespace {

// The display form, stored between guard bytes that must stay as they were.
std::string display(const std::string& name, int16_t limit) {
    constexpr size_t kGuard = 16;
    char buffer[kGuard + 64 + kGuard];
    std::memset(buffer, '#', sizeof buffer);
    char* const out = buffer + kGuard;
    int16_t len = -1;
    STRIPMYNODENAME_(name.data(), static_cast<int16_t>(name.size()), out, limit, &len);
    EXPECT_EQ(std::string(buffer, kGuard), std::string(kGuard, '#')) << "stored before the output";
    EXPECT_EQ(std::string(out + len, kGuard), std::string(kGuard, '#')) << "stored beyond the bytes copied";
    return std::string(out, static_cast<size_t>(len));
}

void open_home_terminal() { ASSERT_EQ(OPENOUTFILE("$TERM", 5, &OUTFNUM), 0); }

// The name is padded with blanks to kNameBytes and must not be longer than that; NAMELEN holds the
// length without the padding.
STACKENTRY entry(const std::string& name) {
    STACKENTRY e{};
    e.FNUM = -1;
    std::memset(e.NAME, ' ', kNameBytes);
    std::memcpy(e.NAME, name.data(), name.size());
    e.NAMELEN = static_cast<int16_t>(name.size());
    return e;
}

} // namespace

TEST(StripMyNodeName, ShowsNamesWithoutTheLocalNode) {
    Sandbox box; // local node \PROD
    box.mkdir("E/OTHER");
    const struct {
        std::string name;
        int16_t limit;
        std::string shown;
    } cases[] = {
        {"\\PROD.$SYSTEM.STARTUP.STRTCOLD", 36, "$SYSTEM.STARTUP.STRTCOLD"},
        {"\\prod.$SYSTEM.STARTUP.A", 36, "$SYSTEM.STARTUP.A"},
        {"\\OTHER.$DATA.X.Y", 36, "\\OTHER.$DATA.X.Y"},
        {"\\PRODX.$DATA.X.Y", 36, "\\PRODX.$DATA.X.Y"},
        {"$SYSTEM.STARTUP.A", 36, "$SYSTEM.STARTUP.A"},
        {"\\PROD.$SYSTEM.STARTUP.STRTCOLD", 10, "$SYSTEM.ST"},
        {"$SYSTEM.STARTUP.A", 4, "$SYS"},
        {"\\PROD.$SYSTEM.STARTUP.A", 0, ""},
        {"\\PROD", 36, "\\PROD"},
        {"", 36, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(display(c.name, c.limit), c.shown) << c.name;

    char out[36];
    int16_t len = 0;
    ZVK_STRIPMYNODENAME_("\\PROD.$A.B.C", 12, out, 36, &len);
    EXPECT_EQ(std::string(out, static_cast<size_t>(len)), "$A.B.C");
}

// Names of every length up to past the longest, local or not, cut at every
// limit: exactly the bytes shown are stored.
TEST(StripMyNodeName, StoresExactlyTheBytesShownAtEveryLength) {
    Sandbox box;
    std::string body;
    for (int n = 0; n < 60; ++n) body += static_cast<char>('A' + n % 26);
    // Lengths 0 to 56 reach each range of moves in move_shown, including the call above 48 bytes.
    // The limit of 60 leaves room in display's 64-byte buffer for the '#' it checks.
    for (size_t n = 0; n <= 56; ++n) {
        const std::string shown = body.substr(0, n);
        EXPECT_EQ(display(shown, 60), shown) << n;
        EXPECT_EQ(display("\\PROD." + shown, 60), shown) << n;
        EXPECT_EQ(display("\\PROD." + body, static_cast<int16_t>(n)), shown) << n;
    }
}

// The names shown are moved by their length's range (8 to 16 bytes, 17 to 32,
// 33 to 48, any other): each range at its edges, every byte of the name
// distinct, so that a move from or to a wrong place shows.
TEST(StripMyNodeName, MovesEachRangeOfLengthsToItsEdges) {
    Sandbox box;
    const std::string body = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (const size_t n : std::initializer_list<size_t>{7, 8, 16, 17, 32, 33, 48, 49}) {
        const std::string shown = body.substr(0, n);
        const auto limit = static_cast<int16_t>(n);
        EXPECT_EQ(display("\\PROD." + shown, 60), shown) << n << " bytes, local node";
        EXPECT_EQ(display(shown, 60), shown) << n << " bytes, no node";
        EXPECT_EQ(display("\\PROD." + body, limit), shown) << n << " bytes, cut at the limit";
        const std::string other = "\\OTHER." + body.substr(0, n - 7);
        EXPECT_EQ(display(other, 60), other) << n << " bytes, another node";
    }
}

// The local prefix is compared as a word (a prefix of 1 to 8 bytes, a name of
// 8 bytes or more) or by FILENAME_COMPARE_ (any other): local nodes of 1 to
// 7 letters, each with names that carry its prefix, in either case, and names
// that differ from it in its last letter, its period or its length.
TEST(StripMyNodeName, ComparesTheLocalPrefixOfEveryLength) {
    Sandbox box;
    for (const std::string node : {"\\A", "\\PRO", "\\PRODUC", "\\PRODUCT"}) {
        setenv("GUARDIAN_NODE", node.c_str(), 1);
        std::string error;
        ASSERT_TRUE(platform::testing::begin_run(&error)) << error;
        std::string lower = node;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string last_letter = node.substr(0, node.size() - 1) + "Z";
        const struct {
            std::string name;
            std::string shown;
        } cases[] = {
            {node + ".$DATA.X.Y", "$DATA.X.Y"},
            {node + ".Y", "Y"},
            {lower + ".$DATA.X.Y", "$DATA.X.Y"},
            {last_letter + ".$DATA.X.Y", last_letter + ".$DATA.X.Y"},
            {node + "X$DATA.X.Y", node + "X$DATA.X.Y"},
            {node + "X.$DATA.X.Y", node + "X.$DATA.X.Y"},
            {node, node},
        };
        for (const auto& c : cases) EXPECT_EQ(display(c.name, 36), c.shown) << c.name;
    }
}

TEST(PrintFileChain, IndentsEachLevelByOne) {
    Sandbox box;
    auto r = run_in_child([] {
        open_home_terminal();
        FILESTACK stack{};
        stack.CAPACITY = kMaxChainedFiles;
        stack.ENTRIES[0] = entry("\\PROD.$SYSTEM.STARTUP.A");
        stack.ENTRIES[1] = entry("\\PROD.$DATA.NET.B");
        stack.ENTRIES[2] = entry("\\OTHER.$X.Y.Z");
        // Level -1 means an empty chain: the loop does not run, and the expected output holds no
        // line for it.
        stack.LEVEL = -1;
        PRINTFILECHAIN(&stack);
        stack.LEVEL = 2;
        PRINTFILECHAIN(&stack);
        PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "$SYSTEM.STARTUP.A\n $DATA.NET.B\n  \\OTHER.$X.Y.Z\n");
}

TEST(OpenOutFile, AppendsToEditFilesAndReportsOtherErrors) {
    Sandbox box;
    box.write("G/system/startup/log", "old line\n");
    const struct {
        std::string name;
        int16_t error;
        std::string before; // host file content before, "" when missing
        std::string host_file;
    } cases[] = {
        {"$SYSTEM.STARTUP.LOG", 0, "old line\n", "G/system/startup/log"},
        {"$SYSTEM.NEWSUB.LOG", 0, "", "G/system/newsub/log"},
        {"$NOVOL.STARTUP.LOG", file_error::kNoSuchDevice, "", ""},
        {"$SYSTEM.STARTUP", file_error::kIllegalName, "", ""},
    };
    for (const auto& c : cases) {
        int16_t file_number = 7;
        EXPECT_EQ(OPENOUTFILE(c.name.data(), static_cast<int16_t>(c.name.size()), &file_number), c.error) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(file_number, -1) << c.name;
            continue;
        }
        TWRITE(file_number, "first", 5);
        TWRITE(file_number, "", 0);
        TWRITE(file_number, "last", 4);
        CLOSEALLEDIT();
        EXPECT_EQ(box.read(c.host_file), c.before + "first\n\nlast\n") << c.name;
    }
}

TEST(Twrite, BreakOnTheTerminalStopsTheRun) {
    Sandbox box;
    test_support::Terminal terminal;
    auto r = run_in_child([&] {
        dup2(terminal.slave(), 1);
        open_home_terminal();
        TWRITE(OUTFNUM, "before", 6);
        raise(SIGINT);
        TWRITE(OUTFNUM, "after", 5);
        _exit(3); // not reached: the BREAK stops the process
    });
    const std::string seen = terminal.shown();
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err; // as Ctrl-C ends a process
    EXPECT_EQ(r.err, "");
    EXPECT_NE(seen.find("before"), std::string::npos);
    EXPECT_EQ(seen.find("after"), std::string::npos);
}
