// --depfile of the built flatcmds over small trees of command files: the
// listing as it runs without the two words, and FILE, the rule that make
// reads: its target, OUT's host file from the current directory, and the
// files read, each with an empty rule; escaped where make would misread a
// byte, and left as it was where no escape would do. Its refusals before OUT
// is opened, a FILE that cannot be written, and the place of its line among
// a stop's lines.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/flatcmds.h"
#include "support/listing.h"
#include "support/sandbox.h"
#include "support/terminal.h"

#include "run_case.h"

namespace fs = std::filesystem;
using e2e::kWholeTree;
using test_support::chain_files;
using test_support::ChildResult;
using test_support::Command;
using test_support::kTryHelp;
using test_support::Lines;
using test_support::local;
using test_support::make_tree;
using test_support::said;
using test_support::Sandbox;
using test_support::Tree;

namespace {

const std::string kOldDepfile = "listing.txt: old\n";

// What make reads: the target's rule, one name a line, then an empty rule
// for each prerequisite.
std::string rule(const std::string& target, const Lines& prerequisites) {
    std::string text = target + ":";
    for (const std::string& path : prerequisites) text += " \\\n " + path;
    text += "\n";
    for (const std::string& path : prerequisites) text += path + ":\n";
    return text;
}

Lines paths(const std::vector<std::string>& files) {
    Lines lines;
    for (const std::string& file : files) lines.push_back(local(file));
    return lines;
}

// Standard output redirected to a host file, as a shell's `>` makes it.
std::function<void()> output_to(const std::string& path) {
    return [path] {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(120);
    };
}

// flatcmds in the sandbox's root, standard output on `out` below it (none:
// a file outside it), the root `root` below it (empty: the sandbox).
Command command_in(const Sandbox& box, const std::vector<std::string>& args, const std::string& out = "",
                   const std::string& root = "") {
    Command command = test_support::flatcmds_command(box, args);
    if (!root.empty()) command.env["GUARDIAN_ROOT"] = box.path(root);
    if (!out.empty()) command.prepare = output_to(box.path(out));
    return command;
}

std::vector<std::string> with_depfile(const std::string& file, std::vector<std::string> args) {
    args.insert(args.begin(), {"--depfile", file});
    return args;
}

struct Case {
    std::string name;
    Tree tree;                     // below the root
    std::vector<std::string> args; // after --depfile listing.d
    std::string depfile = "";      // FILE's text; empty: left as it was
    int status = 0;
    std::string more_err = "";       // on standard error after the listing's own lines
    std::string out = "listing.txt"; // OUT's host file below the sandbox
    bool redirected = true;          // standard output is OUT; else /OUT names it
    std::string root = "";           // the root's directory below the sandbox; empty: the sandbox
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
    const std::string not_written = " cannot stand in a depfile";
    return {
        // The files read, each once, in the order first opened; every line
        // of the rule but its last continued.
        {.name = "WholeTree",
         .tree = kWholeTree,
         .args = {"A"},
         .depfile = rule("listing.txt", {local("A"), local("B"), local("D"), "G/data/cmds/c"})},
        {.name = "OneFile",
         .tree = kWholeTree,
         .args = {"D"},
         .depfile = "listing.txt: \\\n " + local("D") + "\n" + local("D") + ":\n"},
        {.name = "FileChain",
         .tree = kWholeTree,
         .args = {"D,", "FILECHAIN"},
         .depfile = rule("listing.txt", paths({"D"}))},
        // The target is OUT's host file, also where /OUT names it, made or
        // appended to.
        {.name = "OutNamedInTheRunOptions",
         .tree = kWholeTree,
         .args = {"/OUT $SYSTEM.STARTUP.LISTING/", "D"},
         .depfile = rule(local("LISTING"), paths({"D"})),
         .out = local("LISTING"),
         .redirected = false},
        {.name = "OutNamedExisting",
         .tree = {{local("D"), "d1\n"}, {local("LISTING"), "old\n"}},
         .args = {"/OUT LISTING/", "D"},
         .depfile = rule(local("LISTING"), paths({"D"})),
         .out = local("LISTING"),
         .redirected = false},
        // A listing that read nothing gets the target alone.
        {.name = "HelpReadsNothing", .tree = kWholeTree, .args = {"-H"}, .depfile = "listing.txt:\n"},
        {.name = "WrongParametersReadNothing",
         .tree = kWholeTree,
         .args = {"A", "X"},
         .depfile = "listing.txt:\n",
         .status = 2},
        {.name = "NoNameReadsNothing", .tree = kWholeTree, .args = {" "}, .depfile = "listing.txt:\n", .status = 2},
        // Where the listing stopped because a command file does not exist
        // (11, 14, 18), its host path comes last: the parts that exist as
        // on the host, the rest in lower case.
        {.name = "NestedFileMissing",
         .tree = {{local("A"), "a1\nobey b\n"}, {local("B"), "O MISSING\n"}},
         .args = {"A"},
         .depfile = rule("listing.txt", paths({"A", "B", "MISSING"})),
         .status = 1},
        {.name = "OutermostFileMissing",
         .tree = kWholeTree,
         .args = {"MISSING"},
         .depfile = rule("listing.txt", paths({"MISSING"})),
         .status = 1},
        {.name = "MissingFileInAnUpperCaseHostDirectory",
         .tree = {{local("A"), "O $data.cmds.gone\n"}, {"G/DATA/Cmds/", ""}},
         .args = {"A"},
         .depfile = rule("listing.txt", {local("A"), "G/DATA/Cmds/gone"}),
         .status = 1},
        {.name = "MissingVolume",
         .tree = {{local("A"), "O $novol.x.y\n"}},
         .args = {"A"},
         .depfile = rule("listing.txt", {local("A"), "G/novol/x/y"}),
         .status = 1},
        {.name = "MissingNode",
         .tree = {{local("A"), "O \\nonode.$v.s.f\n"}},
         .args = {"A"},
         .depfile = rule("listing.txt", {local("A"), "E/nonode/G/v/s/f"}),
         .status = 1},
        // Other early ends add nothing: the file that calls itself was read,
        // and an eleventh file, an illegal name or a directory is no missing
        // file.
        {.name = "Loop",
         .tree = {{local("A"), "obey b\n"}, {local("B"), "O a\n"}},
         .args = {"A"},
         .depfile = rule("listing.txt", paths({"A", "B"})),
         .status = 1},
        {.name = "EleventhFileMissingToo",
         .tree = chain_files(10, "obey F11\n"),
         .args = {"F1"},
         .depfile = rule("listing.txt", paths({"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"})),
         .status = 1},
        {.name = "IllegalName",
         .tree = {{local("A"), "obey sub/file\n"}},
         .args = {"A"},
         .depfile = rule("listing.txt", paths({"A"})),
         .status = 1},
        {.name = "ObeyADirectory",
         .tree = {{local("A"), "obey dir\n"}, {local("DIR") + "/", ""}},
         .args = {"A"},
         .depfile = rule("listing.txt", paths({"A"})),
         .status = 1},
        {.name = "LineTooLong",
         .tree = {{local("A"), "obey b\n"}, {local("B"), std::string(124, 'y') + "\n"}},
         .args = {"A"},
         .depfile = rule("listing.txt", paths({"A", "B"})),
         .status = 1},
        // Make's special characters in the raw path, the target's too: a
        // blank, #, : and $.
        {.name = "EscapedInTheRootsName",
         .tree = {{local("A"), "a1\n"}},
         .args = {"A"},
         .depfile = rule("out\\ put\\#1\\:$$x", {"r\\ o\\#o\\:t$$s/" + local("A")}),
         .out = "out put#1:$x",
         .root = "r o#o:t$s"},
        {.name = "KeptInTheRootsName",
         .tree = {{local("A"), "a1\n"}},
         .args = {"A"},
         .depfile = rule("listing.txt", {"r+o,o@t~s_-.\xc3\xa9/" + local("A")}),
         .root = "r+o,o@t~s_-.\xc3\xa9"},
        // A path that no escape lets both make and Ninja read back: FILE is
        // left as it was, the line says why, and the status is 1 where it
        // would be 0; the target is judged first.
        {.name = "NewlineInAPath",
         .tree = {{local("A"), "a1\n"}},
         .args = {"A"},
         .status = 1,
         .more_err = said({"listing.d not written: r\\no/" + local("A") + not_written}),
         .root = "r\no"},
        {.name = "RefusedByteInTheTargetFirst",
         .tree = {{local("A"), "a1\n"}},
         .args = {"A"},
         .status = 1,
         .more_err = said({"listing.d not written: list;ing" + not_written}),
         .out = "list;ing",
         .root = "r=o"},
        {.name = "RefusedByteInAListingThatStoppedShort",
         .tree = {{local("A"), "O missing\n"}},
         .args = {"A"},
         .status = 1,
         .more_err = said({"listing.d not written: r|o/" + local("A") + not_written}),
         .root = "r|o"},
        {.name = "RefusedByteInTheMissingFile",
         .tree = {{"G/", ""}},
         .args = {"MISSING"},
         .status = 1,
         .more_err = said({"listing.d not written: r;o/" + local("MISSING") + not_written}),
         .root = "r;o"},
    };
}

// Each tree path under the case's root.
Tree under_root(const Case& c) {
    Tree tree;
    for (const auto& [path, content] : c.tree) tree.emplace_back(c.root.empty() ? path : c.root + "/" + path, content);
    return tree;
}

class Depfile : public testing::TestWithParam<Case> {};

// The listing as it runs without --depfile FILE, OUT and all; then FILE, the
// lines on standard error after the listing's own, and no file made or left
// but OUT and FILE.
TEST_P(Depfile, ListsAndWritesTheRule) {
    const Case& c = GetParam();
    Sandbox box;
    make_tree(box, under_root(c));
    const std::set<std::string> before = test_support::host_files(box.root());
    const std::string out = c.redirected ? c.out : "";
    const ChildResult plain = test_support::run_program(command_in(box, c.args, out, c.root));
    const std::string listing = box.read(c.out);
    make_tree(box, under_root(c));
    if (!before.contains(c.out)) fs::remove(box.path(c.out));
    box.write("listing.d", kOldDepfile);

    const ChildResult r = test_support::run_program(command_in(box, with_depfile("listing.d", c.args), out, c.root));

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(box.read(c.out), listing);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, plain.err + c.more_err);
    EXPECT_EQ(box.read("listing.d"), c.depfile.empty() ? kOldDepfile : c.depfile);
    std::set<std::string> files = before;
    files.insert({c.out, "listing.d"});
    EXPECT_EQ(test_support::host_files(box.root()), files) << "files made or left";
}

INSTANTIATE_TEST_SUITE_P(Rows, Depfile, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

// Every byte but those that make and Ninja both read back as they stand or
// escaped leaves FILE as it was: the path's line, status 1.
TEST(DepfileBytes, EachByteIsKeptEscapedOrRefused) {
    const std::string kept = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+,@~";
    const std::string escaped = " #:$";
    Sandbox box;
    std::vector<int> bytes = {0x80, 0xff};
    for (int byte = 1; byte < 128; ++byte)
        if (byte != '/') bytes.push_back(byte);
    for (const int byte : bytes) {
        const char c = static_cast<char>(byte);
        SCOPED_TRACE(byte);
        const std::string root = std::string("r") + c + "o";
        box.write(root + "/" + local("A"), "a1\n");
        box.write("listing.d", kOldDepfile);

        const ChildResult r =
            test_support::run_program(command_in(box, {"--depfile", "listing.d", "A"}, "listing.txt", root));

        const bool written = byte >= 128 || kept.find(c) != std::string::npos || escaped.find(c) != std::string::npos;
        EXPECT_EQ(r.status, written ? 0 : 1);
        EXPECT_EQ(box.read("listing.d") != kOldDepfile, written);
        if (!written) {
            EXPECT_TRUE(r.err.starts_with("flatcmds: listing.d not written: r")) << r.err;
            EXPECT_TRUE(r.err.ends_with("o/" + local("A") + " cannot stand in a depfile\n")) << r.err;
        }
        fs::remove_all(box.path(root));
    }
}

// The target from the current directory, taken physically: ../ where OUT
// lies elsewhere, and through a link its name in the directory that the
// link leads to, where make runs; the prerequisites as --files gives them.
TEST(DepfileTarget, IsOutFromThePhysicalCurrentDirectory) {
    Sandbox box;
    make_tree(box, {{local("A"), "a1\n"}, {"real/sub/", ""}});
    fs::create_symlink(box.path("real"), box.path("ln"));
    struct Row {
        std::string what;
        std::string cwd; // below the sandbox, as PWD names it
        std::vector<std::string> args;
        std::string out;  // standard output's file below the sandbox; empty: /OUT
        std::string root; // below the sandbox; empty: the sandbox
        std::string depfile;
    };
    const Row rows[] = {
        {"standard output above",
         "real/sub",
         {"A"},
         "real/listing.txt",
         "",
         rule("../listing.txt", {box.path(local("A"))})},
        {"standard output through a link",
         "ln",
         {"A"},
         "ln/listing.txt",
         "",
         rule("listing.txt", {box.path(local("A"))})},
        {"/OUT under a root named through a link",
         "real",
         {"/OUT LISTING/", "A"},
         "",
         "ln",
         rule(local("LISTING"), {box.path("ln/" + local("A"))})},
    };
    make_tree(box, {{"real/" + local("A"), "a1\n"}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Command command = command_in(box, with_depfile("listing.d", row.args), row.out, row.root);
        command.cwd = box.path(row.cwd);
        command.env["PWD"] = command.cwd;

        const ChildResult r = test_support::run_program(command);

        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(box.read(row.cwd + "/listing.d"), row.depfile);
    }
}

// FILE that cannot be made or replaced is left as it was, with its error;
// a listing that stopped short keeps its status, a whole one ends with 1.
TEST(DepfileNotWritten, SaysTheErrorAndLeavesNoNewFile) {
    struct Row {
        std::string file;
        std::string obey;
        int status;
        std::string said;
    };
    const Row rows[] = {
        {"nodir/listing.d", "A", 1, "flatcmds: --depfile nodir/listing.d: error 11 (no such file or subvolume)\n"},
        {"dir", "A", 1,
         "flatcmds: --depfile dir: error 2 (not an EDIT file: a directory, FIFO, socket, device or process)\n"},
        {"dir", "MISSING", 1,
         "flatcmds: --depfile dir: error 2 (not an EDIT file: a directory, FIFO, socket, device or process)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file + " " + row.obey);
        Sandbox box;
        make_tree(box, {{local("A"), "a1\n"}, {"dir/in", ""}});
        const ChildResult plain = test_support::run_program(command_in(box, {row.obey}, "listing.txt"));
        const std::set<std::string> files = test_support::host_files(box.root());

        const ChildResult r =
            test_support::run_program(command_in(box, with_depfile(row.file, {row.obey}), "listing.txt"));

        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err, plain.err + row.said);
        EXPECT_EQ(test_support::host_files(box.root()), files) << "files made or left";
    }
}

// The depfile's line comes after the OUT-is-incomplete line and before the
// host-file line. OUT already holds more than the file-size limit, which
// standard error's lines stay below.
TEST(DepfileLine, ComesBetweenOutIncompleteAndTheHostFileLine) {
    Sandbox box;
    make_tree(box, {{local("A"), "a1\n"}, {"listing.txt", test_support::numbered_lines(50)}});
    Command command = test_support::flatcmds_command(box, with_depfile("nodir/listing.d", {"G/system/startup/a"}));
    const std::string out = box.path("listing.txt");
    command.prepare = [out] {
        const int fd = open(out.c_str(), O_WRONLY | O_APPEND);
        const rlimit limit = {400, 400};
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(120);
    };

    const ChildResult r = test_support::run_program(command);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, said({"G/SYSTEM/STARTUP/A: error 13 (illegal name)",
                           "OUT is incomplete: error 45 (disk full or file too large)",
                           "--depfile nodir/listing.d: error 11 (no such file or subvolume)",
                           "G/system/startup/a is a host file; its name here is $SYSTEM.STARTUP.A"}));
}

// Refused before OUT is opened, with nothing made: the line and the Try
// line, exit 2. The settings and the stand-in's own refusals come first.
TEST(DepfileRefused, BeforeOutIsOpenedWithNothingMade) {
    const std::string words = "flatcmds: --depfile takes a file name and then a listing's command line\n" + kTryHelp;
    const std::string not_a_file = "flatcmds: --depfile needs OUT to be a file\n" + kTryHelp;
    const auto is_out = [](const std::string& file) { return "flatcmds: --depfile " + file + " is OUT\n" + kTryHelp; };
    const std::function<void()> pipe_out = [] {
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) _exit(120);
    };
    const std::function<void()> device_out = [] {
        const int fd = open("/dev/null", O_WRONLY);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(120);
    };
    const std::function<void()> unnamed_out = [] {
        const int fd = open("gone", O_WRONLY | O_CREAT, 0666);
        if (fd < 0 || unlink("gone") != 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(120);
    };
    struct Row {
        std::string what;
        std::vector<std::string> args;
        std::function<void()> prepare;
        std::string err;
        std::map<std::string, std::string> env = {};
    };
    const Sandbox box;
    const std::vector<Row> rows = {
        {"no FILE", {"--depfile"}, {}, words},
        {"an empty FILE", {"--depfile", "", "A"}, {}, words},
        {"nothing after FILE", {"--depfile", "listing.d"}, {}, words},
        {"a host option after FILE", {"--depfile", "listing.d", "--tree", "A"}, {}, words},
        {"a host option after blanks", {"--depfile", "listing.d", " --files A"}, {}, words},
        {"a malformed setting first",
         {"--depfile"},
         {},
         "flatcmds: GUARDIAN_OSVERSION",
         {{"GUARDIAN_OSVERSION", "L100"}}},
        {"an unknown run option first",
         {"--depfile", "listing.d", "/BAD/", "A"},
         pipe_out,
         "flatcmds: unknown run option: BAD\n"},
        {"standard output a pipe", {"--depfile", "listing.d", "A"}, pipe_out, not_a_file},
        {"standard output a device", {"--depfile", "listing.d", "A"}, device_out, not_a_file},
        {"standard output a file with no name left", {"--depfile", "listing.d", "A"}, unnamed_out, not_a_file},
        {"/OUT the spooler", {"--depfile", "listing.d", "/OUT $S.#LP/", "A"}, {}, not_a_file},
        {"/OUT a process", {"--depfile", "listing.d", "/OUT $ZPROC/", "A"}, {}, not_a_file},
        {"/OUT a device", {"--depfile", "listing.d", "/OUT NULL/", "A"}, {}, not_a_file},
        {"FILE standard output's file",
         {"--depfile", "listing.txt", "A"},
         output_to(box.path("listing.txt")),
         is_out("listing.txt")},
        {"FILE standard output's file by another path",
         {"--depfile", "G/../listing.txt", "A"},
         output_to(box.path("listing.txt")),
         is_out("G/../listing.txt")},
        {"FILE standard output's file by a hard link",
         {"--depfile", "hard", "A"},
         [&box] {
             output_to(box.path("listing.txt"))();
             if (link(box.path("listing.txt").c_str(), box.path("hard").c_str()) != 0) _exit(121);
         },
         is_out("hard")},
        {"FILE /OUT's existing file", {"--depfile", local("OLD"), "/OUT OLD/", "A"}, {}, is_out(local("OLD"))},
        {"FILE /OUT's file not yet made", {"--depfile", local("NEW"), "/OUT NEW/", "A"}, {}, is_out(local("NEW"))},
        {"FILE /OUT's file not yet made, through a link",
         {"--depfile", "ln/startup/new", "/OUT NEW/", "A"},
         {},
         is_out("ln/startup/new")},
        // OUT in a subvolume not made yet, which the stand-in would make:
        // judged on the path it would make, however FILE spells it.
        {"FILE /OUT's file in a new subvolume",
         {"--depfile", "G/system/newsub/listing", "/OUT NEWSUB.LISTING/", "A"},
         {},
         is_out("G/system/newsub/listing")},
        {"FILE /OUT's file in a new subvolume, a slash repeated",
         {"--depfile", box.path("G/system//newsub/listing"), "/OUT NEWSUB.LISTING/", "A"},
         {},
         is_out(box.path("G/system//newsub/listing"))},
        {"FILE /OUT's file in a new subvolume, by ..",
         {"--depfile", "G/system/startup/../newsub/listing", "/OUT NEWSUB.LISTING/", "A"},
         {},
         is_out("G/system/startup/../newsub/listing")},
        {"FILE a symbolic link to /OUT's file", {"--depfile", "old-link", "/OUT OLD/", "A"}, {}, is_out("old-link")},
        {"/OUT a FIFO", {"--depfile", "listing.d", "/OUT FIFO/", "A"}, {}, not_a_file},
        {"/OUT a socket", {"--depfile", "listing.d", "/OUT SOCKET/", "A"}, {}, not_a_file},
        {"a FILE that begins with --", {"--depfile", "--output", "x", "A"}, {}, words},
    };
    make_tree(box, {{local("A"), "a1\n"}, {local("OLD"), "old\n"}});
    fs::create_symlink("/dev/null", box.path(local("NULL")));
    fs::create_symlink(box.path("G/system"), box.path("ln"));
    fs::create_symlink(local("OLD"), box.path("old-link"));
    ASSERT_EQ(mkfifo(box.path(local("FIFO")).c_str(), 0666), 0);
    const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socket_path = box.path(local("SOCKET"));
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(box.path("listing.txt"));
        fs::remove(box.path("hard"));
        const std::set<std::string> files = test_support::host_files(box.root());
        Command command = test_support::flatcmds_command(box, row.args);
        command.prepare = row.prepare;
        for (const auto& [name, value] : row.env) command.env[name] = value;

        const ChildResult r = test_support::run_program(command);

        EXPECT_EQ(r.status, 2);
        test_support::expect_stderr(r.err, row.err);
        std::set<std::string> made = test_support::host_files(box.root());
        made.erase("listing.txt");
        made.erase("hard");
        EXPECT_EQ(made, files) << "files made";
        EXPECT_FALSE(fs::exists(box.path("G/system/newsub"))) << "the new subvolume made";
        EXPECT_EQ(box.read(local("OLD")), "old\n");
    }
    close(socket_fd);
}

// On a terminal OUT is refused too, before the banner.
TEST(DepfileRefused, OnATerminal) {
    Sandbox box;
    box.write(local("A"), "a1\n");
    test_support::Terminal terminal;
    test_support::Program program(test_support::flatcmds_command(box, {"--depfile", "listing.d", "A"}),
                                  {.stdout_fd = terminal.slave()});
    const std::string shown = terminal.shown();
    const ChildResult r = program.wait();

    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(r.err, "flatcmds: --depfile needs OUT to be a file\n" + kTryHelp);
    EXPECT_FALSE(fs::exists(box.path("listing.d")));
}

// A disk-file name that is accepted but cannot be opened ends as it ends
// without --depfile, and FILE is left alone.
TEST(DepfileOutCannotBeOpened, EndsAsWithoutItAndLeavesFile) {
    Sandbox box;
    make_tree(box, {{local("A"), "a1\n"}, {local("DIR") + "/", ""}});
    box.write("listing.d", kOldDepfile);
    const ChildResult plain = test_support::run_program(test_support::flatcmds_command(box, {"/OUT DIR/", "A"}));

    const ChildResult r =
        test_support::run_program(test_support::flatcmds_command(box, {"--depfile", "listing.d", "/OUT DIR/", "A"}));

    EXPECT_EQ(r.status, plain.status);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, plain.err);
    EXPECT_EQ(box.read("listing.d"), kOldDepfile);
}

} // namespace

namespace {

// A FILE that is no regular file is written in place, never renamed over
// nor removed: a character device of the test's own (/dev/null's numbers:
// never the machine's), a link to it, a FIFO with a reader. A test that
// cannot make the device fails.
TEST(DepfileInPlace, WritesADeviceOrFifoAndKeepsIt) {
    Sandbox box;
    make_tree(box, {{local("A"), "a1\n"}});
    ASSERT_EQ(mknod(box.path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
        << "no character device can be made here: " << strerror(errno);
    const int probe = open(box.path("null").c_str(), O_WRONLY);
    ASSERT_GE(probe, 0) << "the device cannot be written (a nodev mount?): " << strerror(errno);
    close(probe);
    fs::create_symlink("null", box.path("null-link"));
    ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0666), 0);
    const int reader = open(box.path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::set<std::string> before = test_support::host_files(box.root());

    for (const std::string file : {"null", "null-link", "fifo"}) {
        SCOPED_TRACE(file);
        const ChildResult r = test_support::run_program(command_in(box, with_depfile(file, {"A"}), "listing.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
    }
    char got[4096];
    const ssize_t n = read(reader, got, sizeof got);
    close(reader);

    EXPECT_EQ(std::string(got, static_cast<size_t>(std::max<ssize_t>(n, 0))), rule("listing.txt", paths({"A"})));
    struct stat st;
    ASSERT_EQ(lstat(box.path("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_TRUE(fs::is_symlink(box.path("null-link")));
    ASSERT_EQ(lstat(box.path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::set<std::string> after = before;
    after.insert("listing.txt");
    EXPECT_EQ(test_support::host_files(box.root()), after) << "a new file left";
}

// A FIFO without a reader, opened without waiting: error 66, nothing made.
TEST(DepfileInPlace, AFifoWithoutAReaderIsError66) {
    Sandbox box;
    make_tree(box, {{local("A"), "a1\n"}});
    ASSERT_EQ(mkfifo(box.path("fifo").c_str(), 0666), 0);

    const ChildResult r = test_support::run_program(command_in(box, with_depfile("fifo", {"A"}), "listing.txt"));

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, said({"--depfile fifo: error 66 (FIFO without a reader or broken pipe)"}));
}

// A FILE that the listing read as a command file is never replaced.
TEST(DepfileNotWritten, WhereFileIsACommandFileOfTheListing) {
    Sandbox box;
    make_tree(box, {{local("A"), "a1\nobey b\n"}, {local("B"), "b1\n"}});
    fs::create_symlink(local("B"), box.path("b-link"));
    for (const std::string& file : {local("B"), std::string("b-link")}) {
        SCOPED_TRACE(file);
        const ChildResult r = test_support::run_program(command_in(box, with_depfile(file, {"A"}), "listing.txt"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, said({file + " not written: it is a command file of the listing"}));
        EXPECT_EQ(box.read(local("B")), "b1\n");
    }
}

} // namespace
