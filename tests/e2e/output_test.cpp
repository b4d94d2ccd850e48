// --output of the built flatcmds: the listing as it runs with standard
// output redirected to FILE, but FILE never seen half written and gone after
// a listing that ran and did not exit 0; a signal leaves FILE as it was; a
// FILE that is no regular file written in place and never removed; the
// refusals, before anything is made; and with --depfile, the depfile's
// target FILE as typed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/flatcmds.h"
#include "support/listing.h"
#include "support/sandbox.h"
#include "support/terminal.h"

namespace fs = std::filesystem;
using test_support::ChildResult;
using test_support::Command;
using test_support::kTryHelp;
using test_support::local;
using test_support::make_tree;
using test_support::said;
using test_support::Sandbox;

namespace {

const std::string kOld = "an older listing\n";

const test_support::Tree kTree = {
    {local("A"), "a1\nobey b\na2\n"},
    {local("B"), "b1\n"},
    {local("STOPS"), "s1\nobey missing\n"},
};

// Every entry of a directory but . and .., links and all.
std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

Command command_in(const Sandbox& box, const std::vector<std::string>& args) {
    return test_support::flatcmds_command(box, args);
}

// The listing of `args` with standard output redirected to a file, as the
// run into FILE must give it.
ChildResult redirected(const Sandbox& box, const std::vector<std::string>& args, std::string& listing) {
    Command command = command_in(box, args);
    const std::string out = box.path("redirected.txt");
    command.prepare = [out] {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(120);
    };
    const ChildResult r = test_support::run_program(command);
    listing = box.read("redirected.txt");
    fs::remove(box.path("redirected.txt"));
    return r;
}

struct Case {
    std::string name;
    std::vector<std::string> args; // after --output listing.txt
    bool replaced;                 // FILE holds the listing; else it is gone
    int status;
    std::string more_err = ""; // after the lines of the run redirected
    std::function<void()> prepare = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
    const rlimit small = {100, 100};
    return {
        {.name = "WholeTree", .args = {"A"}, .replaced = true, .status = 0},
        {.name = "FileChain", .args = {"A,", "FILECHAIN"}, .replaced = true, .status = 0},
        {.name = "Help", .args = {"-H"}, .replaced = true, .status = 0},
        {.name = "StoppedShort", .args = {"STOPS"}, .replaced = false, .status = 1},
        {.name = "OutermostMissing", .args = {"MISSING"}, .replaced = false, .status = 1},
        {.name = "WrongParameters", .args = {"A", "X"}, .replaced = false, .status = 2},
        {.name = "NoName", .args = {" "}, .replaced = false, .status = 2},
        // A file-size limit loses the listing's last lines.
        {.name = "LostWrite",
         .args = {"A"},
         .replaced = false,
         .status = 1,
         .more_err = said({"OUT is incomplete: error 45 (disk full or file too large)"}),
         .prepare = [small] { setrlimit(RLIMIT_FSIZE, &small); }},
        {.name = "DepfileNotWritten",
         .args = {"--depfile", "nodir/listing.d", "A"},
         .replaced = false,
         .status = 1,
         .more_err = said({"--depfile nodir/listing.d: error 11 (no such file or subvolume)"})},
        {.name = "DepfileWritten", .args = {"--depfile", "listing.d", "A"}, .replaced = true, .status = 0},
    };
}

class Output : public testing::TestWithParam<Case> {};

// FILE replaced by the listing as a redirect gives it, or gone; standard
// error as with the redirect; no entry left in FILE's directory that was not
// there before but the depfile.
TEST_P(Output, ReplacesFileWholeOrLeavesNone) {
    const Case& c = GetParam();
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "FILE there before" : "no FILE before");
        Sandbox box;
        make_tree(box, kTree);
        std::vector<std::string> plain_args = c.args;
        if (plain_args[0] == "--depfile") plain_args.erase(plain_args.begin(), plain_args.begin() + 2);
        std::string listing;
        const ChildResult plain = redirected(box, plain_args, listing);
        if (existed) box.write("listing.txt", kOld);
        std::set<std::string> before = entries(box.root());
        std::vector<std::string> args = {"--output", "listing.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Command command = command_in(box, args);
        command.prepare = c.prepare;

        const ChildResult r = test_support::run_program(command);

        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, plain.err + c.more_err);
        if (c.replaced) {
            EXPECT_EQ(box.read("listing.txt"), listing);
        }
        before.insert("listing.txt");
        if (!c.replaced) before.erase("listing.txt");
        if (c.name == "DepfileWritten") before.insert("listing.d");
        EXPECT_EQ(entries(box.root()), before) << "entries made or left";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Output, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

// Refused with the Try line, exit 2, after the settings and the run
// options, with nothing made and FILE as it was.
TEST(OutputRefused, WithNothingMade) {
    const std::string words = "flatcmds: --output takes a file name and then a listing's command line\n" + kTryHelp;
    const std::string depfile_words =
        "flatcmds: --depfile takes a file name and then a listing's command line\n" + kTryHelp;
    struct Row {
        std::string what;
        std::vector<std::string> args;
        std::string err;
        std::map<std::string, std::string> env = {};
    };
    const std::vector<Row> rows = {
        {"no FILE", {"--output"}, words},
        {"an empty FILE", {"--output", "", "A"}, words},
        {"nothing after FILE", {"--output", "listing.txt"}, words},
        {"a FILE that begins with --", {"--output", "--x", "A"}, words},
        {"a host option after FILE", {"--output", "listing.txt", "--tree", "A"}, words},
        {"a host option after blanks", {"--output", "listing.txt", " --files A"}, words},
        {"--output twice", {"--output", "listing.txt", "--output", "other", "A"}, words},
        {"--depfile twice", {"--depfile", "l.d", "--output", "listing.txt", "--depfile", "m.d", "A"}, words},
        {"nothing after --depfile's FILE", {"--output", "listing.txt", "--depfile", "l.d"}, depfile_words},
        {"--depfile FILE that begins with --", {"--depfile", "--output", "x", "A"}, depfile_words},
        {"a malformed setting first", {"--output"}, "flatcmds: GUARDIAN_OSVERSION", {{"GUARDIAN_OSVERSION", "L100"}}},
        {"an unknown run option first",
         {"--output", "listing.txt", "/BAD/", "A"},
         "flatcmds: unknown run option: BAD\n"},
        {"/OUT",
         {"--output", "listing.txt", "/OUT LISTING/", "A"},
         "flatcmds: --output and /OUT both name OUT\n" + kTryHelp},
        {"/OUT after --depfile",
         {"--depfile", "l.d", "--output", "listing.txt", "/OUT LISTING/", "A"},
         "flatcmds: --output and /OUT both name OUT\n" + kTryHelp},
        {"--depfile FILE that is FILE",
         {"--output", "listing.txt", "--depfile", "listing.txt", "A"},
         "flatcmds: --depfile listing.txt is OUT\n" + kTryHelp},
        {"--depfile FILE that is FILE by another path, FILE not made",
         {"--depfile", "G/../new.txt", "--output", "new.txt", "A"},
         "flatcmds: --depfile G/../new.txt is OUT\n" + kTryHelp},
        {"FILE no regular file, with --depfile",
         {"--depfile", "l.d", "--output", "fifo", "A"},
         "flatcmds: --depfile needs OUT to be a file\n" + kTryHelp},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sandbox box;
        make_tree(box, kTree);
        box.write("listing.txt", kOld);
        ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0666), 0);
        const std::set<std::string> before = entries(box.root());
        Command command = command_in(box, row.args);
        for (const auto& [name, value] : row.env) command.env[name] = value;

        const ChildResult r = test_support::run_program(command);

        EXPECT_EQ(r.status, 2);
        test_support::expect_stderr(r.err, row.err);
        EXPECT_EQ(entries(box.root()), before) << "entries made";
        EXPECT_EQ(box.read("listing.txt"), kOld);
    }
}

// FILE that cannot be written, before anything is read: the line without
// the Try line, exit 1, FILE as it was; a FILE that the listing reads as a
// command file is left alone.
TEST(OutputNotWritten, SaysWhyAndLeavesFile) {
    const std::string not_edit = "error 2 (not an EDIT file: a directory, FIFO, socket, device or process)";
    struct Row {
        std::string file;
        std::string obey;
        std::string err;
        bool plain_err_first; // the listing ran: its own lines come first
    };
    const std::vector<Row> rows = {
        {"dir", "A", said({"--output dir: " + not_edit}), false},
        {"nodir/listing.txt", "A", said({"--output nodir/listing.txt: error 11 (no such file or subvolume)"}), false},
        {"fifo", "A", said({"--output fifo: error 66 (FIFO without a reader or broken pipe)"}), false},
        {local("B"), "A", said({local("B") + " not written: it is a command file of the listing"}), true},
        {"link-to-b", "A", said({"link-to-b not written: it is a command file of the listing"}), true},
        {local("STOPS"), "STOPS", said({local("STOPS") + " not written: it is a command file of the listing"}), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        Sandbox box;
        make_tree(box, kTree);
        make_tree(box, {{"dir/in", "x\n"}});
        ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0666), 0);
        fs::create_symlink(local("B"), box.path("link-to-b"));
        std::string listing;
        const ChildResult plain = redirected(box, {row.obey}, listing);
        const std::set<std::string> files = test_support::host_files(box.root());
        const std::set<std::string> before = entries(box.root());
        const std::string old = box.read(local("B"));

        const ChildResult r = test_support::run_program(command_in(box, {"--output", row.file, row.obey}));

        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, (row.plain_err_first ? plain.err : "") + row.err);
        EXPECT_EQ(entries(box.root()), before) << "entries made or left";
        EXPECT_EQ(test_support::host_files(box.root()), files) << "files made or left";
        EXPECT_EQ(box.read(local("B")), old);
    }
}

// A FILE that is a link: the file it finally leads to replaced, or gone,
// each link kept; a dangling one makes the file it names.
TEST(OutputThroughLinks, ReplacesTheFileALinkLeadsTo) {
    struct Row {
        std::string what;
        std::string obey;
        bool replaced;
    };
    const Row rows[] = {{"a whole listing", "A", true}, {"a listing that stopped short", "STOPS", false}};
    for (const Row& row : rows) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(row.what + (dangling ? ", the link dangling" : ""));
            Sandbox box;
            make_tree(box, kTree);
            make_tree(box, {{"real/sub/", ""}, {"other/", ""}});
            if (!dangling) box.write("real/sub/listing.txt", kOld);
            // other/first -> ../second -> real/sub/listing.txt, relative
            // each to its own directory.
            fs::create_symlink("../second", box.path("other/first"));
            fs::create_symlink("real/sub/listing.txt", box.path("second"));
            std::string listing;
            redirected(box, {row.obey}, listing);

            const ChildResult r = test_support::run_program(command_in(box, {"--output", "other/first", row.obey}));

            EXPECT_EQ(r.status, row.replaced ? 0 : 1) << r.err;
            EXPECT_TRUE(fs::is_symlink(box.path("other/first")));
            EXPECT_TRUE(fs::is_symlink(box.path("second")));
            EXPECT_EQ(fs::exists(box.path("real/sub/listing.txt")), row.replaced);
            if (row.replaced) {
                EXPECT_EQ(box.read("real/sub/listing.txt"), listing);
            }
            EXPECT_EQ(entries(box.path("real/sub")),
                      row.replaced ? std::set<std::string>{"listing.txt"} : std::set<std::string>{});
            EXPECT_EQ(entries(box.path("other")), std::set<std::string>{"first"});
        }
    }
}

// A character device of the test's own, /dev/null's numbers, made in the
// sandbox: never the machine's. A test that cannot make one fails.
void make_null_device(const Sandbox& box, const std::string& name) {
    ASSERT_EQ(mknod(box.path(name).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
        << "no character device can be made here: " << strerror(errno);
    const int fd = open(box.path(name).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << "the device cannot be written (a nodev mount?): " << strerror(errno);
    close(fd);
}

// A FILE that is no regular file is written in place, never renamed over
// and never removed: a device (as /dev/null), a FIFO with a reader.
TEST(OutputInPlace, WritesADeviceOrFifoAndNeverRemovesIt) {
    for (const std::string obey : {"A", "STOPS"}) {
        SCOPED_TRACE(obey);
        Sandbox box;
        make_tree(box, kTree);
        make_null_device(box, "null");
        ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0666), 0);
        fs::create_symlink("null", box.path("null-link"));
        std::string listing;
        const ChildResult plain = redirected(box, {obey}, listing);
        const std::set<std::string> before = entries(box.root());

        for (const std::string file : {"null", "null-link"}) {
            const ChildResult r = test_support::run_program(command_in(box, {"--output", file, obey}));
            EXPECT_EQ(r.status, plain.status) << r.err;
            EXPECT_EQ(r.err, plain.err);
        }
        // The FIFO's reader, there before the run, which opens it without
        // waiting; the listing fits in the pipe.
        const int reader = open(box.path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const ChildResult r = test_support::run_program(command_in(box, {"--output", "fifo", obey}));
        char buffer[4096];
        const ssize_t n = read(reader, buffer, sizeof buffer);
        close(reader);
        EXPECT_EQ(r.status, plain.status) << r.err;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))), listing);

        struct stat st;
        ASSERT_EQ(stat(box.path("null").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        ASSERT_EQ(stat(box.path("fifo").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(entries(box.root()), before);
    }
}

// A FILE that is a terminal is written in place, as a terminal, line by
// line: the test's own pseudo-terminal named by its path, held by the run
// as its standard input, standard output a file.
TEST(OutputInPlace, WritesATerminalAsATerminal) {
    Sandbox box;
    make_tree(box, kTree);
    test_support::Terminal terminal;
    const std::string name = ttyname(terminal.slave());
    Command command = command_in(box, {"--output", name, "A"});
    command.prepare = [name] {
        const int fd = open(name.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(120);
    };
    std::string listing;
    redirected(box, {"A"}, listing);

    test_support::Program program(command);
    // The run holds the terminal before the test lets go of it.
    const std::string held = "/proc/" + std::to_string(program.pid()) + "/fd/0";
    for (int look = 0; look < 20000; ++look) {
        std::error_code error;
        if (fs::read_symlink(held, error) == name) break;
        usleep(100);
    }
    const std::string shown = terminal.shown();
    const ChildResult r = program.wait();

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::string expected;
    for (const std::string& line : test_support::split_lines(listing)) expected += line + "\r\n";
    EXPECT_EQ(shown, expected);
}

// A FILE name as long as the host allows one.
TEST(OutputName, OfTheLongestLengthWorks) {
    Sandbox box;
    make_tree(box, kTree);
    const std::string file(255, 'n');
    box.write(file, kOld);

    const ChildResult r =
        test_support::run_program(command_in(box, {"--output", file, "--depfile", "d" + file.substr(1), "A"}));

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(box.read(file).ends_with("Read successful\n"));
    EXPECT_TRUE(box.read("d" + file.substr(1)).starts_with(file + ": \\\n"));
}

// The depfile's target with --output is FILE as typed, escaped, however it
// leads to the file: a rule names its target so; a path that begins with ~
// is absolute, the physical current directory before it.
TEST(OutputDepfileTarget, IsFileAsTyped) {
    Sandbox box;
    make_tree(box, kTree);
    make_tree(box, {{"real/", ""}});
    fs::create_symlink("real", box.path("outlink"));
    const std::string physical = fs::canonical(box.root()).string();
    struct Row {
        std::string file;
        std::string target;
    };
    const Row rows[] = {
        {box.path("out/../listing.txt"), box.path("out/../listing.txt")},
        {"outlink/listing.txt", "outlink/listing.txt"},
        {"real/../list ing#1.txt", "real/../list\\ ing\\#1.txt"},
        {"~listing.txt", physical + "/~listing.txt"},
    };
    make_tree(box, {{"out/", ""}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);

        const ChildResult r =
            test_support::run_program(command_in(box, {"--depfile", "l.d", "--output", row.file, "A"}));

        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(box.read("l.d").starts_with(row.target + ": \\\n " + local("A") + " \\\n")) << box.read("l.d");
    }
}

// With --output, the depfile's checks of OUT judge its FILE, never standard
// output: a terminal there is no refusal.
TEST(OutputDepfileTarget, StandardOutputIsNotJudged) {
    Sandbox box;
    make_tree(box, kTree);
    test_support::Terminal terminal;
    test_support::Program program(command_in(box, {"--output", "listing.txt", "--depfile", "l.d", "A"}),
                                  {.stdout_fd = terminal.slave()});
    const std::string shown = terminal.shown();
    const ChildResult r = program.wait();

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(box.read("listing.txt").ends_with("Read successful\n"));
    EXPECT_TRUE(box.read("l.d").starts_with("listing.txt: \\\n"));
}

// The size of the new file beside FILE in `dir`, once there is one.
off_t new_file_size(const std::string& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        struct stat st;
        if (entry.path().filename().string().starts_with(".") && stat(entry.path().c_str(), &st) == 0)
            return st.st_size;
    }
    return 0;
}

// Ctrl-C and SIGTERM while a large listing goes into FILE: FILE as it was,
// the run ended by the signal, no new file left; each sent when the new file
// has grown past a size that moves on each try, so that it lands inside the
// listing.
TEST(OutputEndedBySignal, LeavesFileAsItWas) {
    Sandbox box;
    std::string big;
    for (int i = 0; i < 4000; ++i)
        big += "COMMENT a line of the big file, long enough to take some room " + std::to_string(i) + "\n";
    std::string top;
    for (int i = 0; i < 400; ++i) top += "obey big\n";
    make_tree(box, {{local("TOP"), top}, {local("BIG"), big}});
    for (const int signal : {SIGINT, SIGTERM}) {
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", try " + std::to_string(i));
            box.write("listing.txt", kOld);
            const std::set<std::string> before = entries(box.root());
            test_support::Program program(command_in(box, {"--output", "listing.txt", "TOP"}));
            const off_t size = (1 << 20) + i * (4 << 20);
            bool grew = false;
            for (int look = 0; look < 200000 && !grew; ++look) {
                grew = new_file_size(box.root()) > size;
                if (!grew) usleep(100);
            }
            kill(program.pid(), signal);
            const ChildResult r = program.wait();
            ASSERT_TRUE(grew) << "the listing ended before the signal";
            EXPECT_EQ(r.status, 128 + signal);
            EXPECT_EQ(box.read("listing.txt"), kOld);
            EXPECT_EQ(entries(box.root()), before) << "the new file left";
        }
    }
}

} // namespace
