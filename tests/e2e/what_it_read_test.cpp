// --tree and --files of the built flatcmds over small trees of command files:
// what each shows on standard output and standard error, and its exit
// status, for a whole tree, a file obeyed twice, each kind of early end and
// the refusals; the paths from another directory, the lines handed over
// while the tree is read, and a make rule that depends on what --files lists.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/flatcmds.h"
#include "support/listing.h"
#include "support/sandbox.h"
#include "support/terminal.h"

#include "run_case.h"

namespace fs = std::filesystem;
using test_support::cat;
using test_support::chain_files;
using test_support::ChildResult;
using test_support::Command;
using test_support::kTryHelp;
using test_support::Lines;
using test_support::local;
using test_support::make_tree;
using test_support::place;
using test_support::said;
using test_support::Sandbox;

namespace {

using e2e::Case;
using e2e::kWholeTree;
using test_support::Tree;

const std::string kNoSuchFile = "error 11 (no such file or subvolume)";
const std::string kIllegalName = "error 13 (illegal name)";
const std::string kLineTooLong = "error 21 (line too long or illegal count)";
const std::string kDiskFull = "error 45 (disk full or file too large)";

std::string name(const std::string& file) { return "$SYSTEM.STARTUP." + file; }

// A tree line: the file's name indented by its level, and for a nested file
// the line of its OBEY command in the file above it.
std::string opened(int level, const std::string& file, int line = 0) {
    return std::string(static_cast<size_t>(2 * level), ' ') + name(file) +
           (line > 0 ? "  line " + std::to_string(line) : "");
}

// The last line of a tree that stopped short, below a file at `level`.
std::string stopped(int level, int line, const std::string& words) {
    return std::string(static_cast<size_t>(2 * (level + 1)), ' ') + "line " + std::to_string(line) + ": " + words;
}

Lines paths(const std::vector<std::string>& files) {
    Lines lines;
    for (const std::string& file : files) lines.push_back(local(file));
    return lines;
}

Lines tree_of_chain(int n) {
    Lines lines = {opened(0, "F1")};
    for (int i = 2; i <= n; ++i) lines.push_back(opened(i - 1, "F" + std::to_string(i), 2));
    return lines;
}

std::vector<std::string> files_of_chain(int n) {
    std::vector<std::string> files;
    for (int i = 1; i <= n; ++i) files.push_back("F" + std::to_string(i));
    return files;
}

// The place lines of an OBEY command on line 2 of F`n` that the chain F1 ->
// ... F`n` led to.
std::string chain_stopped_at(int n, const std::string& words) {
    Lines lines = {place("F" + std::to_string(n), 2) + words};
    for (int i = n - 1; i >= 1; --i) lines.push_back(place("F" + std::to_string(i), 2) + "obeyed from here");
    return said(lines);
}

// --tree and --files over the same tree and arguments: what each shows, and
// where the listing stopped short, the tree's last line and the lines that
// --files leaves on standard error.
void both(std::vector<Case>& all, const std::string& name, const Tree& tree, const std::string& file,
          const Lines& tree_lines, const Lines& files, int status = 0,
          const std::optional<std::string>& files_err = std::nullopt) {
    all.push_back({.name = name + "Tree", .tree = tree, .args = {"--tree", file}, .out = tree_lines, .status = status});
    all.push_back({.name = name + "Files",
                   .tree = tree,
                   .args = {"--files", file},
                   .out = files,
                   .status = status,
                   .err = files_err});
}

std::vector<Case> cases() {
    std::vector<Case> all;
    both(all, "WholeTree", kWholeTree, "A",
         {opened(0, "A"), opened(1, "B", 2), opened(2, "D", 2), "  $DATA.CMDS.C  line 3", opened(1, "B", 4),
          opened(2, "D", 2)},
         cat({paths({"A", "B", "D"}), {"G/data/cmds/c"}}));
    both(all, "FileObeyedTwice", {{local("A"), "O b\nO b\n"}, {local("B"), ""}}, "a",
         {opened(0, "A"), opened(1, "B", 1), opened(1, "B", 2)}, paths({"A", "B"}));

    // Every kind of early end and the tree's last line that it gives, one
    // level below the file in which the listing stopped (F), N its line:
    //   kind                        F, N                      what went wrong
    //   a nested file missing       the file that obeys it,   NAME: error 11 (...)
    //                               its OBEY command
    //   a loop                      the file that would open  NAME calls itself
    //                               NAME again, that command
    //   the eleventh file           the tenth, its OBEY       more than 10 files
    //                               command                   chained
    //   a line too long             the file that holds it,   NAME: error 21 (...)
    //                               that line
    //   a nested name that does     the file that obeys it,   the name as given:
    //   not resolve                 its OBEY command          error 13 (...)
    //   the outermost file missing, no place: the words alone NAME: error 11 (...),
    //   its name unresolved, empty  at the left margin        the name upshifted or
    //                                                         (empty name): error 13
    // --files lists the files opened and leaves the place on standard error.
    const Tree nested_missing = {{local("A"), "a1\nobey b\n"}, {local("B"), "b1\nO MISSING\n"}};
    both(all, "NestedFileMissing", nested_missing, "A",
         {opened(0, "A"), opened(1, "B", 2), stopped(1, 2, name("MISSING") + ": " + kNoSuchFile)}, paths({"A", "B"}), 1,
         said({place("B", 2) + name("MISSING") + ": " + kNoSuchFile, place("A", 2) + "obeyed from here"}));
    const Tree loop = {{local("A"), "obey b\n"}, {local("B"), "b1\n\nO \\prod.$system.startup.a\n"}};
    both(all, "Loop", loop, "A", {opened(0, "A"), opened(1, "B", 1), stopped(1, 3, name("A") + " calls itself")},
         paths({"A", "B"}), 1, said({place("B", 3) + name("A") + " calls itself", place("A", 1) + "obeyed from here"}));
    both(all, "EleventhFile", chain_files(10, "obey F11\n"), "F1",
         cat({tree_of_chain(10), {stopped(9, 2, "more than 10 files chained")}}), paths(files_of_chain(10)), 1,
         chain_stopped_at(10, "more than 10 files chained"));
    const Tree nested_too_long = {{local("A"), "obey b\n"},
                                  {local("B"), "b1\n" + std::string(123, 'x') + "\n" + std::string(124, 'y') + "\n"}};
    both(all, "LineTooLongNested", nested_too_long, "A",
         {opened(0, "A"), opened(1, "B", 1), stopped(1, 3, name("B") + ": " + kLineTooLong)}, paths({"A", "B"}), 1,
         said({place("B", 3) + name("B") + ": " + kLineTooLong, place("A", 1) + "obeyed from here"}));
    const Tree top_too_long = {{local("A"), "a1\n" + std::string(124, 'y') + "\n"}};
    both(all, "LineTooLongOutermost", top_too_long, "A",
         {opened(0, "A"), stopped(0, 2, name("A") + ": " + kLineTooLong)}, paths({"A"}), 1,
         said({place("A", 2) + name("A") + ": " + kLineTooLong}));
    both(all, "OutermostFileMissing", kWholeTree, "NOSUCH", {name("NOSUCH") + ": " + kNoSuchFile}, {}, 1,
         said({name("NOSUCH") + ": " + kNoSuchFile}));
    both(all, "UnresolvableName", kWholeTree, "a.b.c.d.e", {"A.B.C.D.E: " + kIllegalName}, {}, 1,
         said({"A.B.C.D.E: " + kIllegalName}));
    both(all, "EmptyName", kWholeTree, ",", {"(empty name): " + kIllegalName}, {}, 1,
         said({"(empty name): " + kIllegalName}));
    const Tree nested_unresolvable = {{local("A"), "a1\nobey sub/file\n"}};
    both(all, "UnresolvableNestedName", nested_unresolvable, "A",
         {opened(0, "A"), stopped(0, 2, "sub/file: " + kIllegalName)}, paths({"A"}), 1,
         said({place("A", 2) + "sub/file: " + kIllegalName}));

    // One OBEY file name and nothing else.
    const std::vector<std::pair<std::string, std::vector<std::string>>> refused = {
        {"RunOptionList", {"/OUT", "LISTING/", "A"}},
        // A host path: refused for its leading /, not as a run-option list.
        {"AbsoluteHostPath", {"/srv/cmds/strtcold"}},
        {"FileChain", {"A", "FILECHAIN"}},
        {"FileChainAfterComma", {"A,filechain"}},
        {"FurtherWord", {"A", "B"}},
        {"Help", {"-H"}},
        {"HelpInLowerCase", {"-help"}},
    };
    for (const auto& [name, words] : refused)
        for (const std::string option : {"--tree", "--files"}) {
            Case c{.name = name + (option == "--tree" ? "RefusedByTree" : "RefusedByFiles"),
                   .tree = kWholeTree,
                   .args = {option},
                   .out = {},
                   .status = 2,
                   .err = "flatcmds: " + option + " takes one OBEY file name\n" + kTryHelp};
            c.args.insert(c.args.end(), words.begin(), words.end());
            all.push_back(c);
        }
    // No name at all is the listing's own refusal.
    const std::string name_missing = said({"OBEY file name missing"}) + kTryHelp;
    all.push_back(
        {.name = "NoNameTree", .tree = kWholeTree, .args = {"--tree"}, .out = {}, .status = 2, .err = name_missing});
    all.push_back({.name = "NoNameFiles",
                   .tree = kWholeTree,
                   .args = {"--files", " "},
                   .out = {},
                   .status = 2,
                   .err = name_missing});
    // A trailing comma is no further word.
    all.push_back({.name = "NameAndComma", .tree = kWholeTree, .args = {"--files", "D,"}, .out = paths({"D"})});
    return all;
}

class WhatItRead : public testing::TestWithParam<Case> {};

TEST_P(WhatItRead, ShowsWhatTheListingRead) { e2e::expect_run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Options, WhatItRead, testing::ValuesIn(cases()), e2e::case_name);

// From a directory that does not hold the root, the paths are absolute, and
// so from a sibling whose name begins their directory's (startup and start);
// from /, which holds every path, they are relative to it: no leading /.
TEST(WhatItReadFromAnotherDirectory, ShowsPathsFromIt) {
    Sandbox box;
    make_tree(box, {{local("A"), "a1\nobey b\n"}, {local("B"), "O MISSING\n"}, {"G/system/start/", ""}});
    Sandbox elsewhere;
    struct Row {
        std::string cwd;
        size_t cut; // bytes of the absolute path left out
    };
    for (const Row& row : {Row{elsewhere.root(), 0}, Row{box.path("G/system/start"), 0}, Row{"/", 1}}) {
        SCOPED_TRACE(row.cwd);
        Command command = test_support::flatcmds_command(box, {"--files", "A"});
        command.cwd = row.cwd;
        command.env["PWD"] = row.cwd;
        const auto shown = [&box, &row](const std::string& file) { return box.path(local(file)).substr(row.cut); };

        const ChildResult r = test_support::run_program(command);

        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, shown("A") + "\n" + shown("B") + "\n");
        EXPECT_EQ(r.err, said({shown("B") + ":1: " + name("MISSING") + ": " + kNoSuchFile,
                               shown("A") + ":2: obeyed from here"}));
    }
}

// Standard output up to the end of its first line, then the rest.
std::string first_line(int fd) {
    std::string line;
    for (char c; !line.ends_with('\n') && read(fd, &c, 1) == 1;) line += c;
    return line;
}

std::string rest(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// --tree and --files hand what they show over while they read the tree, not
// all at the stop. Before TOP obeys LATE, on its last line, they show far
// more than a pipe of 64 KiB and the report's own block of 64 KiB hold; the
// test removes LATE once the first line has come. A run that shows as it
// reads cannot be past the pipe and the block then, and finds LATE missing;
// one that held everything until its stop had read LATE already.
TEST(WhatItReadAsItReads, ShowsItsLinesBeforeTheTreeEnds) {
    // 20000 files: 470 KiB of paths; each followed by B three times: 2.5 MiB
    // of tree.
    constexpr int kFiles = 20000;
    constexpr int kPipeBytes = 64 << 10;
    const auto file = [](int i) { return "N" + std::to_string(10000 + i); };
    Sandbox box;
    std::string top;
    for (int i = 0; i < kFiles; ++i) {
        box.write(local(file(i)), "");
        top += "O " + file(i) + "\nO B\nO B\nO B\n";
    }
    const int late_line = 4 * kFiles + 1;
    make_tree(box, {{local("TOP"), top + "O LATE\n"}, {local("B"), ""}});
    const std::string missing = name("LATE") + ": " + kNoSuchFile;
    struct Row {
        std::string option;
        std::string first;
        std::string last;
        std::string err;
    };
    const Row rows[] = {
        {"--tree", opened(0, "TOP"), stopped(0, late_line, missing), ""},
        {"--files", local("TOP"), local(file(kFiles - 1)), said({place("TOP", late_line) + missing})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        box.write(local("LATE"), "");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes), kPipeBytes);
        test_support::Program program(test_support::flatcmds_command(box, {row.option, "TOP"}), {.stdout_fd = ends[1]});
        close(ends[1]);

        const std::string first = first_line(ends[0]);
        fs::remove(box.path(local("LATE")));
        const Lines lines = test_support::split_lines(first + rest(ends[0]));
        close(ends[0]);
        const ChildResult r = program.wait();

        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(first, row.first + "\n");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), row.last);
        EXPECT_EQ(r.err, row.err);
    }
}

// Two runs of --files or --tree into one pipe never merge their lines: each
// hands the pipe whole lines of at most PIPE_BUF bytes a write. Each run
// shows some 200 KiB, far more than the pipe holds, so that the two take
// turns many times; repeated.
TEST(WhatItReadIntoOnePipe, TwoRunsNeverMergeTheirLines) {
    constexpr int kFiles = 8000;
    Sandbox box;
    std::string top;
    std::set<std::string> whole;
    for (int i = 0; i < kFiles; ++i) {
        const std::string file = "F" + std::to_string(10000 + i);
        box.write(local(file), "");
        top += "O " + file + "\n";
        whole.insert(local(file));
        whole.insert(opened(1, file, i + 1));
    }
    box.write(local("TOP"), top);
    whole.insert(local("TOP"));
    whole.insert(opened(0, "TOP"));
    for (const std::string option : {"--files", "--tree"}) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(option + " round " + std::to_string(round));
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            test_support::Program one(test_support::flatcmds_command(box, {option, "TOP"}), {.stdout_fd = ends[1]});
            test_support::Program two(test_support::flatcmds_command(box, {option, "TOP"}), {.stdout_fd = ends[1]});
            close(ends[1]);
            const Lines lines = test_support::split_lines(rest(ends[0]));
            close(ends[0]);
            EXPECT_EQ(one.wait().status, 0);
            EXPECT_EQ(two.wait().status, 0);
            EXPECT_EQ(lines.size(), 2u * (kFiles + 1));
            const auto merged = std::find_if(lines.begin(), lines.end(),
                                             [&](const std::string& line) { return whole.count(line) == 0; });
            EXPECT_TRUE(merged == lines.end()) << *merged;
        }
    }
}

// A write to standard output that fails makes the status 1 where it would
// be 0, and says so; a listing that stopped short keeps its status.
TEST(WhatItReadWritten, AFailedWriteToStandardOutputIsSaid) {
    struct Row {
        std::string what;
        std::vector<std::string> args;
        std::function<void()> prepare;
        int status;
        std::string err;
    };
    const std::function<void()> closed = [] { close(STDOUT_FILENO); };
    const std::function<void()> full = [] {
        const int fd = open("/dev/full", O_WRONLY);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(120);
    };
    const std::string not_open = "flatcmds: standard output: error 16 (file number not open)\n";
    const std::vector<Row> rows = {
        {"--tree, standard output closed", {"--tree", "A"}, closed, 1, not_open},
        {"--files, standard output closed", {"--files", "A"}, closed, 1, not_open},
        {"--files, standard output full",
         {"--files", "A"},
         full,
         1,
         "flatcmds: standard output: error 45 (disk full or file too large)\n"},
        {"--files of a listing that stopped short, closed",
         {"--files", "M"},
         closed,
         1,
         said({place("M", 1) + name("MISSING") + ": " + kNoSuchFile}) + not_open},
        {"--check of a faulty tree, standard output closed", {"--check", "M"}, closed, 1, not_open},
        {"--check of a faulty tree, standard output full",
         {"--check", "M"},
         full,
         1,
         "flatcmds: standard output: error 45 (disk full or file too large)\n"},
        {"--check of a sound tree writes nothing, closed", {"--check", "A"}, closed, 0, ""},
        // --help's help text went to OUT first: its failed write ends both
        // parts, with OUT's line.
        {"--help, standard output full", {"--help"}, full, 1, said({"OUT is incomplete: " + kDiskFull})},
    };
    Sandbox box;
    make_tree(box, kWholeTree);
    box.write(local("M"), "O MISSING\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Command command = test_support::flatcmds_command(box, row.args);
        command.prepare = row.prepare;

        const ChildResult r = test_support::run_program(command);

        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(r.err, row.err);
    }
}

// The sink in the home terminal's place is no terminal: on a terminal, the
// tree is shown and --files still says why the listing stopped.
TEST(WhatItReadOnATerminal, TheSinkIsNoTerminal) {
    Sandbox box;
    make_tree(box, {{local("A"), "a1\nobey b\n"}, {local("B"), "O MISSING\n"}});
    for (const std::string option : {"--tree", "--files"}) {
        SCOPED_TRACE(option);
        test_support::Terminal terminal;
        const test_support::Command command = test_support::flatcmds_command(box, {option, "A"});
        test_support::Program program(command, {.stdout_fd = terminal.slave()});
        const std::string shown = terminal.shown();
        const ChildResult r = program.wait();

        EXPECT_EQ(r.status, 1);
        if (option == "--tree") {
            EXPECT_EQ(shown, opened(0, "A") + "\r\n" + opened(1, "B", 2) + "\r\n" +
                                 stopped(1, 1, name("MISSING") + ": " + kNoSuchFile) + "\r\n");
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(shown, local("A") + "\r\n" + local("B") + "\r\n");
            EXPECT_EQ(r.err,
                      said({place("B", 1) + name("MISSING") + ": " + kNoSuchFile, place("A", 2) + "obeyed from here"}));
        }
    }
}

// A make rule over what --files lists, through $(shell): make runs the
// listing again when a file that it read is newer than the listing, and not
// otherwise.
TEST(WhatItReadForMake, ANestedFileMadeNewerMakesTheListingAgain) {
    const std::optional<std::string> make = test_support::find_in_path("make");
    if (!make) GTEST_SKIP() << "make is not installed";
    Sandbox box;
    make_tree(box, kWholeTree);
    box.write("Makefile", ".DELETE_ON_ERROR:\n"
                          "listing.txt: $(shell flatcmds --files A)\n"
                          "\tflatcmds A > $@\n"
                          "\techo listed >> runs\n");
    fs::create_directories(box.path("bin"));
    fs::create_symlink(test_support::flatcmds_bin(), box.path("bin/flatcmds"));
    Command command = test_support::flatcmds_command(box, {});
    command.argv = {*make, "--no-print-directory"};
    command.env["PATH"] = box.path("bin") + ":/usr/bin:/bin";
    // Times set, never waited for: the tree an hour old, the nested file
    // touched an hour after the listing.
    const auto age = [&box](const std::string& file, const std::string& when) {
        Command touch = test_support::flatcmds_command(box, {});
        touch.argv = {"/usr/bin/touch", "-d", when, box.path(file)};
        return test_support::run_program(touch).status;
    };
    for (const auto& [path, content] : kWholeTree) ASSERT_EQ(age(path, "-1 hour"), 0) << path;

    EXPECT_EQ(test_support::run_program(command).status, 0);
    EXPECT_EQ(box.read("runs"), "listed\n");
    EXPECT_EQ(test_support::run_program(command).status, 0);
    EXPECT_EQ(box.read("runs"), "listed\n") << "run again with nothing newer";
    ASSERT_EQ(age(local("D"), "+1 hour"), 0);
    EXPECT_EQ(test_support::run_program(command).status, 0);
    EXPECT_EQ(box.read("runs"), "listed\nlisted\n") << "not run again after D was made newer";
    EXPECT_TRUE(box.read("listing.txt").ends_with("d1\na2\nRead successful\n"));
}

} // namespace
