// The built flatcmds when the host fails it: command files it may not read or
// that are no files, files that change while they are read, the process out
// of file descriptors, an OUT that fills up or may not be written, names far
// too long; and runs that are killed or run at the same time, which must not
// lose or tear a line.
#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/flatcmds.h"
#include "support/listing.h"
#include "support/sandbox.h"
#include "support/terminal.h"

namespace fs = std::filesystem;
using test_support::cat;
using test_support::ChildResult;
using test_support::flatcmds_command;
using test_support::kNotice;
using test_support::Lines;
using test_support::lines_of_chain;
using test_support::local;
using test_support::notice;
using test_support::numbered_lines;
using test_support::place;
using test_support::Program;
using test_support::report_of_chain;
using test_support::said;
using test_support::Sandbox;
using test_support::split_lines;

namespace {

const std::string kBanner = test_support::banner_line();

std::string full_name(const std::string& file) { return "\\PROD.$SYSTEM.STARTUP." + file; }

// --- Starting the program --------------------------------------------------

// flatcmds run in the sandbox; `prepare` runs in the child right before the
// program is entered.
ChildResult run(const Sandbox& box, const std::vector<std::string>& args, const std::function<void()>& prepare = {}) {
    test_support::Command command = flatcmds_command(box, args);
    command.prepare = prepare;
    return test_support::run_program(command);
}

std::string banner_text() { return kBanner + "\n" + notice() + "\n"; }

// --- In the child, before the program starts ---------------------------------

// Root keeps no way around file permissions, across the exec too: the
// bounding set decides what an exec'd program of root may have.
void without_file_capabilities() {
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    test_support::drop_file_capabilities();
}

// Room for `count` descriptors besides the three standard files.
std::function<void()> free_descriptors(rlim_t count) {
    return [count] {
        const rlimit limit = {3 + count, 3 + count};
        setrlimit(RLIMIT_NOFILE, &limit);
    };
}

// SIGXFSZ at its default: the program itself turns the limit into a failed
// write instead of a silent death.
std::function<void()> file_size_limit(rlim_t bytes) {
    return [bytes] {
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit = {bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
}

// Standard output appending to a file of the sandbox, the child's working
// directory, as `>>file` redirects it.
void stdout_appending_to(const std::string& rel) {
    const int fd = open(rel.c_str(), O_WRONLY | O_APPEND);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

// A session of its own has no controlling terminal: /dev/tty is then no
// device.
void without_a_terminal() {
    if (setsid() < 0) _exit(125);
}

void stdout_to_dev_full() {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    close(full);
}

// --- Trees ------------------------------------------------------------------

using Step = std::function<void(const Sandbox&)>;

Step files(std::vector<std::pair<std::string, std::string>> contents) {
    return [contents](const Sandbox& box) {
        for (const auto& [file, content] : contents) box.write(local(file), content);
    };
}

Step fifo(const std::string& file) {
    return [file](const Sandbox& box) { ASSERT_EQ(mkfifo(box.path(local(file)).c_str(), 0666), 0); };
}

Step symlink_to(const std::string& file, const std::string& target) {
    return [file, target](const Sandbox& box) { ASSERT_EQ(symlink(target.c_str(), box.path(local(file)).c_str()), 0); };
}

// A named socket, as a server leaves one behind.
Step socket_at(const std::string& file) {
    return [file](const Sandbox& box) {
        const std::string path = box.path(local(file));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        close(fd);
        ASSERT_EQ(bound, 0);
    };
}

Step directory(const std::string& rel) {
    return [rel](const Sandbox& box) { box.mkdir(rel); };
}

Step mode(const std::string& rel, mode_t m) {
    return [rel, m](const Sandbox& box) { ASSERT_EQ(chmod(box.path(rel).c_str(), m), 0); };
}

// F1 to Fn, each calling the next.
Step chain_of(int n) {
    return [n](const Sandbox& box) {
        for (const auto& [path, content] : test_support::chain_files(n)) box.write(path, content);
    };
}

// --- Faults, end to end ---------------------------------------------------------

struct Case {
    std::string name;
    std::vector<Step> setup;
    std::vector<std::string> args;
    std::function<void()> prepare = {};
    // The lines after the banner; none: standard output stays empty.
    std::optional<Lines> listing = std::nullopt;
    std::string out_file = "";        // the listing is in this host file, and standard output stays empty
    std::string out_file_before = ""; // what that file held before the banner
    int status = 0;
    // None: nothing on stderr; a text of whole lines: that text; else one
    // line that holds this text.
    std::optional<std::string> err = std::nullopt;
    std::vector<std::pair<std::string, std::string>> kept = {}; // host files and their content afterwards
    std::vector<std::string> never_made = {};                   // host paths that must not exist
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Lines error_and_abort(int error, const std::string& name, const Lines& report = {}) {
    return cat({{"Error " + std::to_string(error) + " while accessing OBEY file: " + name}, report, {"Read aborted"}});
}

const std::string kLongWord(200, 'A');

const std::string kOutIncomplete = "flatcmds: OUT is incomplete: error 45 (disk full or file too large)";

const std::string kNotAnEditFile = "error 2 (not an EDIT file: a directory, FIFO, socket, device or process)";
const std::string kNoPermission = "error 48 (permission denied)";
const std::string kLinkLoop = "error 59 (symbolic-link loop or host path too long)";
const std::string kNoDescriptor = "error 32 (too many open files)";
const std::string kIllegalName = "error 13 (illegal name)";

// Standard error when A, obeying SECRET on its second line, cannot open it.
std::string a_cannot_open_secret(const std::string& error) {
    return said({place("A", 2) + "$SYSTEM.STARTUP.SECRET: " + error});
}

// The abnormal stop's two lines: its text, then the request that failed.
std::string cant_open_out(const std::string& name, const std::string& error) {
    return "Can't open OUT file\nflatcmds: " + name + ": " + error + "\n";
}

// More of a listing than one block of OUT holds, so that some of it is in
// OUT's host file when T obeys LOG.
const std::string kOverABlock = numbered_lines(120000);
const Step kOverABlockThenLog = files({{"T", "O BIG\nO LOG\nO LOG\n"}, {"BIG", kOverABlock}});
constexpr rlim_t kOwnTreeLimit = 16 << 20;

// A pseudo-file that the host reports as empty, and what the test reads of it.
const std::string kOstype = "/proc/sys/kernel/ostype";

std::vector<Case> cases() {
    const Step a_calls = files({{"A", "a1\nO secret\na2\n"}});
    const Lines report_a_secret = {"$SYSTEM.STARTUP.A", " $SYSTEM.STARTUP.SECRET"};
    return {
        // Command files that may not be read: 48.
        {.name = "UnreadableTopFile",
         .setup = {files({{"SECRET", "never\n"}}), mode(local("SECRET"), 0)},
         .args = {"SECRET"},
         .prepare = without_file_capabilities,
         .listing = error_and_abort(48, full_name("SECRET")),
         .status = 1,
         .err = said({"$SYSTEM.STARTUP.SECRET: " + kNoPermission})},
        {.name = "UnreadableNestedFile",
         .setup = {a_calls, files({{"SECRET", "never\n"}}), mode(local("SECRET"), 0)},
         .args = {"A"},
         .prepare = without_file_capabilities,
         .listing = cat({{"a1"}, error_and_abort(48, full_name("SECRET"), report_a_secret)}),
         .status = 1,
         .err = a_cannot_open_secret(kNoPermission)},
        {.name = "UnsearchableSubvolume",
         .setup = {files({{"A", "O $SYSTEM.LOCKED.X\n"}}),
                   [](const Sandbox& b) { b.write("G/system/locked/x", "never\n"); }, mode("G/system/locked", 0)},
         .args = {"A"},
         .prepare = without_file_capabilities,
         .listing = error_and_abort(48, "\\PROD.$SYSTEM.LOCKED.X", {"$SYSTEM.STARTUP.A", " $SYSTEM.LOCKED.X"}),
         .status = 1,
         .err = said({place("A", 1) + "$SYSTEM.LOCKED.X: " + kNoPermission})},

        // No file to read, and nothing to wait for: 2.
        {.name = "TopFileIsFifo",
         .setup = {fifo("SECRET")},
         .args = {"SECRET"},
         .listing = error_and_abort(2, full_name("SECRET")),
         .status = 1,
         .err = said({"$SYSTEM.STARTUP.SECRET: " + kNotAnEditFile})},
        {.name = "NestedFileIsFifo",
         .setup = {a_calls, fifo("SECRET")},
         .args = {"A"},
         .listing = cat({{"a1"}, error_and_abort(2, full_name("SECRET"), report_a_secret)}),
         .status = 1,
         .err = a_cannot_open_secret(kNotAnEditFile)},
        {.name = "NestedFileIsDirectory",
         .setup = {a_calls, directory(local("SECRET"))},
         .args = {"A"},
         .listing = cat({{"a1"}, error_and_abort(2, full_name("SECRET"), report_a_secret)}),
         .status = 1,
         .err = a_cannot_open_secret(kNotAnEditFile)},
        {.name = "TopFileIsEndlessDevice",
         .setup = {symlink_to("SECRET", "/dev/zero")},
         .args = {"SECRET"},
         .listing = error_and_abort(2, full_name("SECRET")),
         .status = 1,
         .err = said({"$SYSTEM.STARTUP.SECRET: " + kNotAnEditFile})},
        {.name = "NestedFileIsDevice",
         .setup = {a_calls, symlink_to("SECRET", "/dev/null")},
         .args = {"A"},
         .listing = cat({{"a1"}, error_and_abort(2, full_name("SECRET"), report_a_secret)}),
         .status = 1,
         .err = a_cannot_open_secret(kNotAnEditFile)},

        // Symbolic links that lead nowhere.
        {.name = "TopFileIsSymlinkLoop",
         .setup = {symlink_to("SECRET", "secret")},
         .args = {"SECRET"},
         .listing = error_and_abort(59, full_name("SECRET")),
         .status = 1,
         .err = said({"$SYSTEM.STARTUP.SECRET: " + kLinkLoop})},
        {.name = "NestedFileIsSymlinkLoop",
         .setup = {a_calls, symlink_to("SECRET", "other"), symlink_to("OTHER", "secret")},
         .args = {"A"},
         .listing = cat({{"a1"}, error_and_abort(59, full_name("SECRET"), report_a_secret)}),
         .status = 1,
         .err = a_cannot_open_secret(kLinkLoop)},

        // Out of file descriptors: 32, and the listing stops where it happened.
        // (The loader itself needs one descriptor; OUT takes it here.)
        {.name = "NoDescriptorForTheTopFile",
         .setup = {chain_of(3)},
         .args = {"/OUT", "LISTING/", "F1"},
         .prepare = free_descriptors(1),
         .listing = error_and_abort(32, full_name("F1")),
         .out_file = local("LISTING"),
         .status = 1,
         .err = said({"$SYSTEM.STARTUP.F1: " + kNoDescriptor})},
        {.name = "NoDescriptorForTheFifthFile",
         .setup = {chain_of(10)},
         .args = {"F1"},
         .prepare = free_descriptors(4),
         .listing = cat({lines_of_chain(4), error_and_abort(32, full_name("F5"), report_of_chain(5))}),
         .status = 1,
         .err = said({place("F4", 2) + "$SYSTEM.STARTUP.F5: " + kNoDescriptor, place("F3", 2) + "obeyed from here",
                      place("F2", 2) + "obeyed from here", place("F1", 2) + "obeyed from here"})},

        // OUT that is its own command file: read as it stood when OUT was
        // opened, so that the run's own lines never come back in.
        {.name = "OutIsItsOwnCommandFile",
         .setup = {files({{"A", "a1\na2\n"}})},
         .args = {"/OUT", "A/", "A"},
         .listing = Lines{"a1", "a2", "Read successful"},
         .out_file = local("A"),
         .out_file_before = "a1\na2\n"},
        {.name = "OutIsItsOwnCommandFileUnderAnotherName",
         .setup = {files({{"A", "a1\na2\n"}}), symlink_to("LISTING", "a")},
         .args = {"/OUT", "LISTING/", "A"},
         .listing = Lines{"a1", "a2", "Read successful"},
         .out_file = local("A"),
         .out_file_before = "a1\na2\n"},
        {.name = "OutObeyedTwentyTimesByItsOwnTree",
         .setup = {files({{"T",
                           [] {
                               std::string t;
                               for (int i = 0; i < 20; ++i) t += "O LOG\n";
                               return t;
                           }()},
                          {"LOG", "old\n"}})},
         .args = {"/OUT", "LOG/", "T"},
         .listing = cat({Lines(20, "old"), {"Read successful"}}),
         .out_file = local("LOG"),
         .out_file_before = "old\n"},
        // Empty when opened, OUT still reads nothing back, although OUT holds
        // a block of the listing by then; a run that reads its own lines
        // would grow until the limit.
        {.name = "NewOutObeyedByItsOwnTree",
         .setup = {kOverABlockThenLog},
         .args = {"/OUT", "LOG/", "T"},
         .prepare = file_size_limit(kOwnTreeLimit),
         .listing = cat({split_lines(kOverABlock), {"Read successful"}}),
         .out_file = local("LOG")},
        {.name = "EmptyStandardOutputObeyedByItsOwnTree",
         .setup = {kOverABlockThenLog, files({{"LOG", ""}})},
         .args = {"T"},
         .prepare =
             [] {
                 stdout_appending_to(local("LOG"));
                 file_size_limit(kOwnTreeLimit)();
             },
         .listing = cat({split_lines(kOverABlock), {"Read successful"}}),
         .out_file = local("LOG")},
        // A file that the host reports as empty is read to its end.
        {.name = "ProcFileThroughASymbolicLink",
         .setup = {symlink_to("OSTYPE", kOstype)},
         .args = {"OSTYPE"},
         .listing = cat({split_lines(test_support::read_host_file(kOstype)), {"Read successful"}})},

        // OUT that takes no line: the listing ends as usual, the status says
        // that OUT is incomplete.
        {.name = "StdoutIsFull",
         .setup = {chain_of(3)},
         .args = {"F1"},
         .prepare = stdout_to_dev_full,
         .status = 1,
         .err = kOutIncomplete},
        {.name = "StdoutIsFullForTheHelp",
         .setup = {},
         .args = {"-H"},
         .prepare = stdout_to_dev_full,
         .status = 1,
         .err = kOutIncomplete},
        {.name = "OutIsFullDevice",
         .setup = {chain_of(3), symlink_to("FULL", "/dev/full")},
         .args = {"/OUT", "FULL/", "F1"},
         .status = 1,
         .err = kOutIncomplete},
        {.name = "StdoutClosed",
         .setup = {chain_of(3)},
         .args = {"F1"},
         .prepare = [] { close(STDOUT_FILENO); },
         .status = 1,
         .err = "flatcmds: OUT is incomplete: error 16 (file number not open)"},
        // Its first line is the host's, before OUT: its failed write is said,
        // and nothing more goes there.
        {.name = "StdoutIsFullForTheVersion",
         .setup = {},
         .args = {"--version"},
         .prepare = stdout_to_dev_full,
         .status = 1,
         .err = "flatcmds: standard output: error 45 (disk full or file too large)"},
        // A run that stopped early, or was called wrongly, keeps its status;
        // the lines that say why come first.
        {.name = "StdoutIsFullAfterReadAborted",
         .setup = {files({{"A", "a1\nO MISSING\n"}})},
         .args = {"A"},
         .prepare = stdout_to_dev_full,
         .status = 1,
         .err = said({place("A", 2) + "$SYSTEM.STARTUP.MISSING: error 11 (no such file or subvolume)"}) +
                kOutIncomplete + "\n"},
        {.name = "StdoutIsFullAfterUnknownKeyWord",
         .setup = {chain_of(1)},
         .args = {"F1,X"},
         .prepare = stdout_to_dev_full,
         .status = 2,
         .err = said({"unknown key word: X"}) + test_support::kTryHelp + kOutIncomplete + "\n"},

        // OUT that may not be written: nothing written, nothing made.
        {.name = "OutWithoutWritePermission",
         .setup = {chain_of(1), files({{"LISTING", "old\n"}}), mode(local("LISTING"), 0444)},
         .args = {"/OUT", "LISTING/", "F1"},
         .prepare = without_file_capabilities,
         .status = 1,
         .err = cant_open_out("\\PROD.$SYSTEM.STARTUP.LISTING", "error 48 (permission denied)"),
         .kept = {{local("LISTING"), "old\n"}}},
        {.name = "OutInReadOnlySubvolume",
         .setup = {chain_of(1), directory("G/data/lists"), mode("G/data/lists", 0555)},
         .args = {"/OUT", "$DATA.LISTS.NEW/", "F1"},
         .prepare = without_file_capabilities,
         .status = 1,
         .err = cant_open_out("\\PROD.$DATA.LISTS.NEW", "error 48 (permission denied)"),
         .never_made = {"G/data/lists/new"}},
        {.name = "OutInReadOnlyVolume",
         .setup = {chain_of(1), directory("G/data"), mode("G/data", 0555)},
         .args = {"/OUT", "$DATA.LISTS.NEW/", "F1"},
         .prepare = without_file_capabilities,
         .status = 1,
         .err = cant_open_out("\\PROD.$DATA.LISTS.NEW", "error 48 (permission denied)"),
         .never_made = {"G/data/lists"}},
        // OUT that cannot be opened for what it is.
        {.name = "OutIsFifoWithoutReader",
         .setup = {chain_of(1), fifo("PIPE")},
         .args = {"/OUT", "PIPE/", "F1"},
         .status = 1,
         .err = cant_open_out("\\PROD.$SYSTEM.STARTUP.PIPE", "error 66 (FIFO without a reader or broken pipe)")},
        {.name = "OutIsDirectory",
         .setup = {chain_of(1), directory(local("SUB"))},
         .args = {"/OUT", "SUB/", "F1"},
         .status = 1,
         .err = cant_open_out("\\PROD.$SYSTEM.STARTUP.SUB", kNotAnEditFile)},
        // The host refuses a socket, a FIFO without a reader and a missing
        // terminal alike (ENXIO): the words follow what the file is.
        {.name = "OutIsSocket",
         .setup = {chain_of(1), socket_at("SOCK")},
         .args = {"/OUT", "SOCK/", "F1"},
         .status = 1,
         .err = cant_open_out("\\PROD.$SYSTEM.STARTUP.SOCK", kNotAnEditFile)},
        {.name = "OutIsTtyWithoutATerminal",
         .setup = {chain_of(1), symlink_to("TTY", "/dev/tty")},
         .args = {"/OUT", "TTY/", "F1"},
         .prepare = without_a_terminal,
         .status = 1,
         .err = cant_open_out("\\PROD.$SYSTEM.STARTUP.TTY", "error 14 (no such volume, device or process)")},

        // Names far too long: refused before the start, or error 13 with the
        // name cut in the message; never a cut name that opens another file.
        {.name = "LongNameOnTheCommandLine",
         .setup = {files({{"AAAAAAAA", "never\n"}})},
         .args = {kLongWord},
         .listing = error_and_abort(13, kLongWord.substr(0, 36)),
         .status = 1,
         .err = said({kLongWord + ": " + kIllegalName})},
        {.name = "LongFilePartOnTheCommandLine",
         .setup = {files({{"ABCDEFGH", "never\n"}})},
         .args = {"$SYSTEM.STARTUP.ABCDEFGHI"},
         .listing = error_and_abort(13, "$SYSTEM.STARTUP.ABCDEFGHI"),
         .status = 1,
         .err = said({"$SYSTEM.STARTUP.ABCDEFGHI: " + kIllegalName})},
        {.name = "LongNameOnAnObeyLine",
         .setup = {files({{"A", "O " + std::string(121, 'B') + "\n"}, {"BBBBBBBB", "never\n"}})},
         .args = {"A"},
         .listing = error_and_abort(13, std::string(36, 'B'), {"$SYSTEM.STARTUP.A", " " + std::string(36, 'B')}),
         .status = 1,
         .err = said({place("A", 1) + std::string(121, 'B') + ": " + kIllegalName})},
        {.name = "LongFilePartOnAnObeyLine",
         .setup = {files({{"A", "O \\PROD.$SYSTEM.STARTUP.ABCDEFGHI\n"}, {"ABCDEFGH", "never\n"}})},
         .args = {"A"},
         .listing = error_and_abort(13, "\\PROD.$SYSTEM.STARTUP.ABCDEFGHI",
                                    {"$SYSTEM.STARTUP.A", " $SYSTEM.STARTUP.ABCDEFGHI"}),
         .status = 1,
         .err = said({place("A", 1) + "\\PROD.$SYSTEM.STARTUP.ABCDEFGHI: " + kIllegalName})},
        {.name = "LongNodeOnAnObeyLine",
         .setup = {files({{"A", "O \\PRODUCTS.$SYSTEM.STARTUP.A\n"}})},
         .args = {"A"},
         .listing = error_and_abort(13, "\\PRODUCTS.$SYSTEM.STARTUP.A",
                                    {"$SYSTEM.STARTUP.A", " \\PRODUCTS.$SYSTEM.STARTUP.A"}),
         .status = 1,
         .err = said({place("A", 1) + "\\PRODUCTS.$SYSTEM.STARTUP.A: " + kIllegalName})},
        {.name = "LongOutName",
         .setup = {chain_of(1), files({{"LISTINGS", "old\n"}})},
         .args = {"/OUT", "LISTINGSX/", "F1"},
         .status = 2,
         .err = "illegal OUT file name",
         .kept = {{local("LISTINGS"), "old\n"}},
         .never_made = {local("LISTINGSX")}},
        {.name = "LongRunOptionList",
         .setup = {chain_of(1)},
         .args = {"/OUT", std::string(40000, 'X') + "/", "F1"},
         .status = 2,
         .err = "illegal OUT file name"},
        {.name = "HugeArgument",
         .setup = {chain_of(1)},
         .args = {"F1," + std::string(100000, 'X')},
         .status = 2,
         .err = "longer than 529"},
        {.name = "ManyArguments",
         .setup = {chain_of(1)},
         .args = std::vector<std::string>(20000, "F1"),
         .status = 2,
         .err = "longer than 529"},
    };
}

class Fault : public testing::TestWithParam<Case> {};

TEST_P(Fault, ListsWhatItCanAndEndsWithItsStatus) {
    const Case& c = GetParam();
    const std::string expected = c.listing ? c.out_file_before + banner_text() : "";
    Sandbox box;
    box.mkdir(local(""));
    for (const Step& step : c.setup) step(box);

    const ChildResult r = run(box, c.args, c.prepare);

    EXPECT_EQ(r.status, c.status);
    test_support::expect_stderr(r.err, c.err);
    const std::string out = c.out_file.empty() ? r.out : box.read(c.out_file);
    if (!c.out_file.empty()) {
        EXPECT_EQ(r.out, "");
    }
    if (c.listing) {
        ASSERT_TRUE(out.starts_with(expected)) << out;
        EXPECT_EQ(split_lines(out.substr(expected.size())), test_support::with_notice(*c.listing));
    } else {
        EXPECT_EQ(out, "");
    }
    for (const auto& [path, content] : c.kept) EXPECT_EQ(box.read(path), content) << path;
    for (const std::string& path : c.never_made) EXPECT_FALSE(fs::exists(box.path(path))) << path;
}

INSTANTIATE_TEST_SUITE_P(Faults, Fault, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

// --- OUT that fills up --------------------------------------------------------

// A file-size limit cuts the one write that crosses it: OUT then holds what
// it held, the old last line ended, and the listing up to the limit.
TEST(OutThatFillsUp, KeepsItsOldLinesAndTheListingUpToTheLimit) {
    const std::string command_file = numbered_lines(20000);
    const struct {
        const char* title;
        std::optional<std::string> old;
        std::string before_listing;
    } cases[] = {
        {"new file", std::nullopt, ""},
        {"old lines", "old 1\nold 2\n", "old 1\nold 2\n"},
        {"old last line without LF", "old 1\nold 2", "old 1\nold 2\n"},
    };
    constexpr rlim_t kLimit = 100000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Sandbox box;
        box.write(local("A"), command_file);
        if (c.old) box.write(local("LISTING"), *c.old);

        const ChildResult r = run(box, {"/OUT", "LISTING/", "A"}, file_size_limit(kLimit));

        EXPECT_EQ(r.status, 1);
        test_support::expect_stderr(r.err, kOutIncomplete);
        EXPECT_EQ(r.out, "");
        const std::string whole = c.before_listing + banner_text() + command_file + "Read successful\n";
        const std::string got = box.read(local("LISTING"));
        EXPECT_EQ(got.size(), kLimit);
        EXPECT_TRUE(got == whole.substr(0, got.size())) << "OUT is no prefix of the listing";
    }
}

// --- A command file that changes while it is read ------------------------------

// The listing of A goes to a pipe that is not read until A has changed: by
// then the program is blocked at the start of A, far before the point where
// the change happens.
TEST(CommandFileChangedWhileRead, ReadsAsItStandsOrStood) {
    constexpr int kLines = 1000000; // 10 MB
    constexpr int kKept = 400000;   // a shrunk A keeps its first 4 MB
    const struct {
        const char* change;
        int listed;
    } cases[] = {{"shrinks", kKept}, {"vanishes", kLines}, {"grows", kLines}};
    const std::string command_file = numbered_lines(kLines);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Sandbox box;
        box.write(local("A"), command_file);
        const std::string path = box.path(local("A"));
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        Program program(flatcmds_command(box, {"A"}), {.stdout_fd = ends[1]});
        close(ends[1]);
        // A line of A has come: A is open, and the program stops at the full
        // pipe.
        std::string out;
        char buffer[65536];
        while (out.size() <= banner_text().size() + 10) {
            const ssize_t n = read(ends[0], buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            out.append(buffer, static_cast<size_t>(n));
        }

        const std::string change = c.change;
        if (change == "shrinks") {
            EXPECT_EQ(truncate(path.c_str(), kKept * 10), 0);
        } else if (change == "vanishes") {
            EXPECT_EQ(unlink(path.c_str()), 0);
        } else {
            std::ofstream(path, std::ios::app) << numbered_lines(10, kLines);
        }

        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
        close(ends[0]);
        const ChildResult r = program.wait();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::string expected =
            banner_text() + command_file.substr(0, static_cast<size_t>(c.listed) * 10) + "Read successful\n";
        EXPECT_EQ(out.size(), expected.size());
        EXPECT_TRUE(out == expected) << "the listing differs";
    }
}

// --- What the caller left behind --------------------------------------------

// A pipe as standard output whose reader reads `keep` bytes, then goes away.
ChildResult run_into_pipe_read_for(const Sandbox& box, const std::vector<std::string>& args, size_t keep,
                                   const std::function<void()>& prepare) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    test_support::Command command = flatcmds_command(box, args);
    command.prepare = prepare;
    Program program(command, {.stdout_fd = ends[1]});
    close(ends[1]);
    std::string got(keep, '\0');
    EXPECT_EQ(read(ends[0], got.data(), keep), static_cast<ssize_t>(keep));
    close(ends[0]);
    return program.wait();
}

// A caller that blocks SIGPIPE must not turn a reader that went away into a
// run that "succeeds" with most of its listing lost.
TEST(CallersEnvironment, BlockedSigpipeStillEndsTheRunWhenTheReaderGoes) {
    Sandbox box;
    box.write(local("BIG"), numbered_lines(500000));
    const ChildResult r = run_into_pipe_read_for(box, {"BIG"}, 100, [] {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        sigprocmask(SIG_BLOCK, &pipe_signal, nullptr);
    });
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.err, "");
}

// A standard output left non-blocking is waited on when full: every line
// arrives however slowly it is read, and its flags stay as the caller set them.
TEST(CallersEnvironment, NonBlockingPipeWithSlowReaderGetsTheWholeListing) {
    Sandbox box;
    const std::string command_file = numbered_lines(500000);
    box.write(local("BIG"), command_file);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    Program program(flatcmds_command(box, {"BIG"}), {.stdout_fd = ends[1]});
    const std::string expected = banner_text() + command_file + "Read successful\n";
    std::string out;
    char buffer[4096];
    for (int reads = 0; out.size() < expected.size(); ++reads) {
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
        if (reads % 64 == 0) usleep(2000); // now and then the pipe fills up
    }
    const ChildResult r = program.wait();
    EXPECT_NE(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0) << "the caller's flags were changed";
    close(ends[1]);
    close(ends[0]);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << "the listing differs";
}

// --- The BREAK key ---------------------------------------------------------------

// flatcmds with a pseudo-terminal as standard output, read until the run ends;
// SIGINT is sent to it once the terminal has shown `before_sigint` bytes.
struct TerminalRun {
    ChildResult result;
    std::string shown;
};

TerminalRun run_on_terminal(const Sandbox& box, const std::vector<std::string>& args, size_t before_sigint,
                            const std::function<void()>& prepare = {}) {
    test_support::Terminal terminal;
    test_support::Command command = flatcmds_command(box, args);
    command.prepare = prepare;
    Program program(command, {.stdout_fd = terminal.slave()});
    TerminalRun run;
    bool sent = false;
    run.shown = terminal.shown([&](const std::string& shown) {
        if (!sent && shown.size() >= before_sigint) {
            kill(program.pid(), SIGINT);
            sent = true;
        }
    });
    run.result = program.wait();
    return run;
}

// Ctrl-C on a terminal OUT is the BREAK key: the listing stops at the next
// line, and the process ends by SIGINT, so that a calling shell stops too.
TEST(BreakKey, StopsTheListingAndEndsTheRunBySigint) {
    Sandbox box;
    box.write(local("BIG"), numbered_lines(200000));
    const TerminalRun run = run_on_terminal(box, {"BIG"}, 1000);
    EXPECT_EQ(run.result.status, 128 + SIGINT);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.shown.find("Read successful"), std::string::npos);
}

// A job that a script started in the background has SIGINT ignored: it keeps
// it so, and has no BREAK key.
TEST(BreakKey, NoneWhenTheRunStartsWithSigintIgnored) {
    Sandbox box;
    box.write(local("BIG"), numbered_lines(20000));
    const TerminalRun run = run_on_terminal(box, {"BIG"}, 1000, [] { signal(SIGINT, SIG_IGN); });
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.err, "");
    EXPECT_NE(run.shown.find("Read successful"), std::string::npos);
}

// --- Nothing lost ---------------------------------------------------------------

// A tree whose listing is far longer than any test waits for: TOP names B
// `repeats` times; B holds `lines` lines that start with `tag`.
struct LongTree {
    std::string tag;
    int lines;
    int repeats;

    std::string line(int i) const { return tag + " line " + std::to_string(i) + " of the listing"; }

    void write(const Sandbox& box, const std::string& top, const std::string& nested) const {
        std::string b, t;
        for (int i = 0; i < lines; ++i) b += line(i) + "\n";
        for (int i = 0; i < repeats; ++i) t += "O " + nested + "\n";
        box.write(local(nested), b);
        box.write(local(top), t);
    }
};

bool larger_than(const std::string& path, uintmax_t size) {
    std::error_code ec;
    return fs::file_size(path, ec) > size && !ec;
}

bool has_ended(pid_t program) {
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

// Whether the file grows past `size` before the program ends (its alarm
// ends it at the latest). A look at the size every 100 microseconds, not
// inotify: inotify tells of a write only once it is done, and a kill on that
// wake lands between blocks, where it cannot meet a block being written; the
// size grows page by page during a write, so a look can see it mid-block.
// The sleep between looks leaves the processor to the run.
bool grows_beyond(const std::string& path, uintmax_t size, pid_t program) {
    const timespec pause = {0, 100000};
    while (!larger_than(path, size)) {
        if (has_ended(program)) return false;
        nanosleep(&pause, nullptr);
    }
    return true;
}

// The listing's new lines in OUT after the old ones: all whole but, after
// SIGKILL alone, the last.
void expect_old_then_whole_lines(const std::string& after, const std::string& old, const LongTree& tree,
                                 bool last_may_be_cut) {
    ASSERT_TRUE(after.starts_with(old + "\n" + banner_text())) << after.substr(0, 200);
    const Lines added = split_lines(after.substr(old.size() + 1 + banner_text().size()));
    ASSERT_FALSE(added.empty());
    const bool last_cut = after.back() != '\n';
    ASSERT_TRUE(last_may_be_cut || !last_cut) << "last line cut: " << added.back();
    for (size_t i = 0; i < added.size(); ++i) {
        const std::string expected = tree.line(static_cast<int>(i % static_cast<size_t>(tree.lines)));
        if (i + 1 == added.size() && last_cut) {
            EXPECT_TRUE(expected.starts_with(added[i])) << "last line " << added[i];
        } else if (added[i] != expected) {
            FAIL() << "line " << i << " is " << added[i] << ", not " << expected;
        }
    }
}

// A run into a file that is ended from outside keeps the old lines and adds
// whole lines: the signals that a user or a system sends land between blocks
// (each tried often enough to meet a block being written); only SIGKILL can
// cut the last line.
TEST(NothingLost, RunEndedBySignalLeavesOldLinesThenWholeNewLines) {
    const std::string old = "old line 1\nold line 2 without LF";
    const LongTree tree{"K", 10000, 1000}; // 400 MB of listing
    const struct {
        int signal;
        int tries;
    } cases[] = {{SIGKILL, 1}, {SIGINT, 20}, {SIGTERM, 20}, {SIGHUP, 20}, {SIGQUIT, 20}};
    Sandbox box;
    tree.write(box, "TOP", "B");
    const std::string listing = box.path(local("LISTING"));
    for (const auto& c : cases) {
        for (int i = 0; i < c.tries; ++i) {
            SCOPED_TRACE(std::string(strsignal(c.signal)) + ", try " + std::to_string(i));
            box.write(local("LISTING"), old);
            test_support::Command command = flatcmds_command(box, {"/OUT", "LISTING/", "TOP"});
            command.prepare = [] {
                const rlimit no_core = {0, 0};
                setrlimit(RLIMIT_CORE, &no_core);
            };
            Program program(command);
            const bool grew =
                grows_beyond(listing, old.size() + (2u << 20) + static_cast<uintmax_t>(i) * 4096, program.pid());
            kill(program.pid(), c.signal);
            const ChildResult r = program.wait();
            ASSERT_TRUE(grew);
            ASSERT_EQ(r.status, 128 + c.signal) << "the run ended before it was killed";
            expect_old_then_whole_lines(box.read(local("LISTING")), old, tree, c.signal == SIGKILL);
        }
    }
}

// Two listings of 500000 lines each, of A and of B, written at once: long
// enough for the two runs to overlap.
class TwoRuns : public testing::Test {
protected:
    TwoRuns() {
        a.write(box, "TOPA", "LA");
        b.write(box, "TOPB", "LB");
    }

    // Every line of `text` is one of the two runs' lines, whole, and each
    // run's lines are all there in their order.
    void expect_whole_lines(const std::string& text) const {
        ASSERT_TRUE(text.ends_with("\n"));
        struct Progress {
            const LongTree& tree;
            std::string tag;
            Lines lines;
            size_t next = 0;
        };
        Progress runs[] = {{a, a.tag + " ", {}}, {b, b.tag + " ", {}}};
        for (Progress& run : runs)
            for (int i = 0; i < run.tree.lines; ++i) run.lines.push_back(run.tree.line(i));
        std::map<std::string, int> others;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            Progress* run = line.starts_with(runs[0].tag)   ? &runs[0]
                            : line.starts_with(runs[1].tag) ? &runs[1]
                                                            : nullptr;
            if (run == nullptr) {
                ++others[line];
            } else if (line != run->lines[run->next++ % run->lines.size()]) {
                FAIL() << run->tag << "line " << run->next - 1 << " is " << line;
            }
        }
        const std::map<std::string, int> expected_others = {{kBanner, 2}, {notice(), 2}, {"Read successful", 2}};
        EXPECT_EQ(others, expected_others) << "lines torn apart or lost";
        for (const Progress& run : runs)
            EXPECT_EQ(run.next, static_cast<size_t>(run.tree.lines * run.tree.repeats)) << run.tag;
    }

    const LongTree a{"A", 2000, 250}, b{"B", 2000, 250};
    Sandbox box;
};

// Two runs into one FIFO: each write to it is a block of whole lines of at
// most PIPE_BUF bytes, which the FIFO never merges with another's.
TEST_F(TwoRuns, WritingToOneFifoKeepTheirLinesWhole) {
    box.mkdir(local(""));
    ASSERT_EQ(mkfifo(box.path(local("PIPE")).c_str(), 0666), 0);
    const int reader = open(box.path(local("PIPE")).c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETFL, 0);
    std::string text;
    {
        Program first(flatcmds_command(box, {"/OUT", "PIPE/", "TOPA"}));
        Program second(flatcmds_command(box, {"/OUT", "PIPE/", "TOPB"}));
        // Until both have opened it, the FIFO holds no writer at times.
        const int keep_open = open(box.path(local("PIPE")).c_str(), O_WRONLY);
        char buffer[65536];
        std::thread closer([&] {
            EXPECT_EQ(first.wait().status, 0);
            EXPECT_EQ(second.wait().status, 0);
            close(keep_open);
        });
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        closer.join();
    }
    close(reader);
    expect_whole_lines(text);
}

TEST_F(TwoRuns, AppendingToOneEditFileKeepTheirLinesWhole) {
    box.write(local("LOG"), "old\n");
    {
        Program first(flatcmds_command(box, {"/OUT", "LOG/", "TOPA"}));
        Program second(flatcmds_command(box, {"/OUT", "LOG/", "TOPB"}));
        EXPECT_EQ(first.wait().status, 0);
        EXPECT_EQ(second.wait().status, 0);
    }
    const std::string log = box.read(local("LOG"));
    ASSERT_TRUE(log.starts_with("old\n"));
    expect_whole_lines(log.substr(4));
}

// Two runs open at once must not both end the old last line: the second LF
// would be an empty line that neither listed.
TEST(NothingLost, TwoRunsAtOnceEndAnOldLastLineOnce) {
    Sandbox box;
    box.write(local("E"), "");
    std::string slow; // long to list, short to write: both runs are open at once
    for (int i = 0; i < 5000; ++i) slow += "O E\n";
    box.write(local("SLOW"), slow + "done\n");
    box.write(local("LOG"), "old");
    {
        Program first(flatcmds_command(box, {"/OUT", "LOG/", "SLOW"}));
        Program second(flatcmds_command(box, {"/OUT", "LOG/", "SLOW"}));
        EXPECT_EQ(first.wait().status, 0);
        EXPECT_EQ(second.wait().status, 0);
    }
    const std::string listing = banner_text() + "done\nRead successful\n";
    EXPECT_EQ(box.read(local("LOG")), "old\n" + listing + listing);
}

TEST(NothingLost, RunsToOneSpoolerLocationMakeAJobEach) {
    constexpr int kRuns = 4;
    Sandbox box;
    std::vector<std::string> expected;
    for (int k = 1; k <= kRuns; ++k) {
        const std::string content = numbered_lines(5000, k * 100000);
        box.write(local("J" + std::to_string(k)), content);
        expected.push_back(banner_text() + content + "Read successful\n");
    }
    std::vector<std::unique_ptr<Program>> programs;
    for (int k = 1; k <= kRuns; ++k)
        programs.push_back(
            std::make_unique<Program>(flatcmds_command(box, {"/OUT", "$S.#ZVK/", "J" + std::to_string(k)})));
    for (auto& p : programs) EXPECT_EQ(p->wait().status, 0);

    std::vector<std::string> jobs;
    for (const auto& entry : fs::directory_iterator(box.path("spool/zvk")))
        jobs.push_back(entry.path().filename().string());
    std::sort(jobs.begin(), jobs.end());
    EXPECT_EQ(jobs, (std::vector<std::string>{"1", "2", "3", "4"}));
    std::vector<std::string> contents;
    for (const std::string& job : jobs) contents.push_back(box.read("spool/zvk/" + job));
    std::sort(contents.begin(), contents.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(contents == expected) << "a job is not one run's whole listing";
}

// --- Standard descriptors that the caller closed ------------------------------

// A directory with no G directory above it, removed afterwards.
class NoRootAbove : public testing::Test {
protected:
    void SetUp() override {
        for (fs::path p = nowhere; p != p.root_path(); p = p.parent_path())
            if (fs::is_directory(p.parent_path() / "G")) GTEST_SKIP() << "a G directory above " << nowhere;
        fs::create_directories(nowhere);
    }
    void TearDown() override { fs::remove_all(nowhere); }

    const fs::path nowhere = fs::temp_directory_path() / ("flatcmds-noroot-" + std::to_string(getpid()));
};

// Without GUARDIAN_ROOT and a G directory, the first lookup (after OUT is
// open) says so on standard error. With standard error closed, a spooler job
// as OUT would take its number and that line would land in the job.
TEST_F(NoRootAbove, StandardErrorClosedLeavesTheSpoolerJobOnlyTheListing) {
    const std::string listing =
        banner_text() + "Error 14 while accessing OBEY file: " + full_name("F1") + "\nRead aborted\n";
    Sandbox box; // pins the other settings
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "standard error closed" : "standard error open");
        fs::remove_all(nowhere / "spool");
        test_support::Command command = flatcmds_command(box, {"/OUT", "$S/", "F1"});
        command.env.erase("GUARDIAN_ROOT");
        command.cwd = nowhere.string();
        if (closed) command.prepare = [] { close(STDERR_FILENO); };
        const ChildResult r = test_support::run_program(command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Open, it shows that the run has lines for standard error.
        EXPECT_EQ(r.err.find("GUARDIAN_ROOT") == std::string::npos, closed) << r.err;
        EXPECT_EQ(test_support::read_host_file(nowhere / "spool/default/1"), listing);
    }
}

} // namespace
