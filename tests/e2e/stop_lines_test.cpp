// The lines of a stop on standard error, as the built flatcmds writes them:
// each early end with its place or without, under a root whose path holds
// a newline, a tab and a backslash, and --tree's last line for the same
// end; the host-file and default-subvolume lines, in every mode; and Vim's
// quickfix list read from the lines.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/flatcmds.h"
#include "support/listing.h"
#include "support/sandbox.h"
#include "support/terminal.h"

namespace fs = std::filesystem;
using test_support::ChildResult;
using test_support::Command;
using test_support::kTryHelpLine;
using test_support::Lines;
using test_support::local;
using test_support::Sandbox;
using test_support::split_lines;
using test_support::Tree;

namespace {

const std::string kNoSuchFile = "error 11 (no such file or subvolume)";
const std::string kIllegalName = "error 13 (illegal name)";
const std::string kNoSuchVolume = "error 14 (no such volume, device or process)";
const std::string kLineTooLong = "error 21 (line too long or illegal count)";

std::string name(const std::string& file) { return "$SYSTEM.STARTUP." + file; }

// The root's directory below the sandbox, as the host names it and as
// standard error shows it.
const std::string kOddRoot = "odd\nroot\twith\\bytes";
const std::string kOddRootShown = "odd\\nroot\\twith\\\\bytes";

// A line of a file of $SYSTEM.STARTUP under that root, as its place.
std::string odd_place(const std::string& file, int line) {
    return kOddRootShown + "/" + local(file) + ":" + std::to_string(line) + ": ";
}

struct StopCase {
    std::string name;
    Tree tree; // below the odd root
    std::vector<std::string> args;
    int status;
    Lines err; // standard error, every line
    // --tree's last line for the same name; empty: --tree is not run,
    // since it takes no such words.
    std::string tree_end = "";
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// F1 to F10 chained, and an OBEY command in F10 on its second line.
Lines eleventh_file() {
    Lines lines = {odd_place("F10", 2) + "more than 10 files chained"};
    for (int i = 9; i >= 1; --i) lines.push_back(odd_place("F" + std::to_string(i), 2) + "obeyed from here");
    return lines;
}

// Every early end: those in a file begin with its place, and one line more
// for each OBEY command that led there; those without a place with the
// program's name. A name or word keeps its backslash and shows its other
// bytes below 32 and 127 escaped, here and in the tree.
std::vector<StopCase> stop_cases() {
    const Tree nested = {{local("A"), "a1\nobey b\n"}, {local("B"), "b1\nO MISSING\n"}};
    const Tree a = {{local("A"), "a1\n"}};
    return {
        {"NestedFileMissing",
         nested,
         {"A"},
         1,
         {odd_place("B", 2) + name("MISSING") + ": " + kNoSuchFile, odd_place("A", 2) + "obeyed from here"},
         "    line 2: " + name("MISSING") + ": " + kNoSuchFile},
        {"OutermostFileMissing",
         a,
         {"NOSUCH"},
         1,
         {"flatcmds: " + name("NOSUCH") + ": " + kNoSuchFile},
         name("NOSUCH") + ": " + kNoSuchFile},
        {"Loop",
         {{local("A"), "obey b\n"}, {local("B"), "b1\nO a\n"}},
         {"A"},
         1,
         {odd_place("B", 2) + name("A") + " calls itself", odd_place("A", 1) + "obeyed from here"},
         "    line 2: " + name("A") + " calls itself"},
        {"EleventhFile",
         test_support::chain_files(10, "obey F11\n"),
         {"F1"},
         1,
         eleventh_file(),
         std::string(20, ' ') + "line 2: more than 10 files chained"},
        {"LineTooLongOutermost",
         {{local("A"), "a1\n" + std::string(124, 'y') + "\n"}},
         {"A"},
         1,
         {odd_place("A", 2) + name("A") + ": " + kLineTooLong},
         "  line 2: " + name("A") + ": " + kLineTooLong},
        {"LineTooLongNested",
         {{local("A"), "obey b\n"}, {local("B"), "b1\n" + std::string(124, 'y') + "\n"}},
         {"A"},
         1,
         {odd_place("B", 2) + name("B") + ": " + kLineTooLong, odd_place("A", 1) + "obeyed from here"},
         "    line 2: " + name("B") + ": " + kLineTooLong},
        {"NameMissing", a, {}, 2, {"flatcmds: OBEY file name missing", kTryHelpLine}},
        {"UnknownKeyWordWithDel", a, {"A", "x\x7f"}, 2, {"flatcmds: unknown key word: X\\177", kTryHelpLine}},
        {"OutermostNameWithControlByte",
         a,
         {"a\x01"},
         1,
         {"flatcmds: A\\001: " + kIllegalName},
         "A\\001: " + kIllegalName},
        {"NestedNameWithTabAfterItsNode",
         {{local("A"), "a1\nobey \\west\t.$a.b.c\n"}},
         {"A"},
         1,
         {odd_place("A", 2) + "\\west\\t.$a.b.c: " + kIllegalName},
         "  line 2: \\west\\t.$a.b.c: " + kIllegalName},
    };
}

// flatcmds run from the sandbox's top, the root below it.
Command odd_root_command(const Sandbox& box, const std::vector<std::string>& args) {
    Command command = test_support::flatcmds_command(box, args);
    command.env["GUARDIAN_ROOT"] = box.path(kOddRoot);
    return command;
}

class StopLines : public testing::TestWithParam<StopCase> {};

TEST_P(StopLines, EachEarlyEndIsSaidOnItsLinesWithTheBytesEscaped) {
    const StopCase& c = GetParam();
    Sandbox box;
    for (const auto& [path, content] : c.tree) box.write(kOddRoot + "/" + path, content);
    std::vector<std::string> tree_args = {"--tree"};
    tree_args.insert(tree_args.end(), c.args.begin(), c.args.end());

    const ChildResult r = test_support::run_program(odd_root_command(box, c.args));

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(split_lines(r.err), c.err) << r.err;
    if (c.tree_end.empty()) return;
    const ChildResult tree = test_support::run_program(odd_root_command(box, tree_args));
    EXPECT_EQ(tree.status, c.status);
    const Lines shown = split_lines(tree.out);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.tree_end);
    EXPECT_EQ(tree.err, "");
}

INSTANTIATE_TEST_SUITE_P(EarlyEnds, StopLines, testing::ValuesIn(stop_cases()),
                         [](const testing::TestParamInfo<StopCase>& test) { return test.param.name; });

// What a run shows on a pseudo-terminal as its standard output, with
// standard error a pipe or that terminal itself, as an editor's compile
// command runs it: the terminal's text with its CR LF line ends as LF, and
// what went through the pipe.
struct OnATerminal {
    int status;
    std::string shown;
    std::string err;
};

OnATerminal run_on_a_terminal(const Command& command, bool err_on_the_terminal) {
    test_support::Terminal terminal;
    int err_pipe[2];
    if (pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    test_support::Child child(
        [&] {
            dup2(err_on_the_terminal ? STDOUT_FILENO : err_pipe[1], STDERR_FILENO);
            close_range(3, ~0U, 0);
            if (chdir(command.cwd.c_str()) != 0) _exit(126);
            std::vector<std::string> args = command.argv, env;
            for (const auto& [setting, value] : command.env) env.push_back(setting + "=" + value);
            std::vector<char*> argv, envp;
            for (std::string& arg : args) argv.push_back(arg.data());
            for (std::string& entry : env) envp.push_back(entry.data());
            argv.push_back(nullptr);
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        },
        {.stdout_fd = terminal.slave()});
    close(err_pipe[1]);
    OnATerminal r;
    r.shown = terminal.shown();
    for (size_t at; (at = r.shown.find("\r\n")) != std::string::npos;) r.shown.erase(at, 1);
    char buffer[4096];
    for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;) r.err.append(buffer, static_cast<size_t>(n));
    close(err_pipe[0]);
    r.status = child.wait().status;
    return r;
}

std::string joined_lines(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// While OUT is a terminal the lines of every early end are written all the
// same: through a pipe, while the terminal shows the listing up to its
// closing message; on the terminal itself, after that message.
TEST_P(StopLines, AreWrittenAfterTheClosingMessageOnATerminal) {
    const StopCase& c = GetParam();
    Sandbox box;
    for (const auto& [path, content] : c.tree) box.write(kOddRoot + "/" + path, content);
    const Command command = odd_root_command(box, c.args);
    const std::string closing = c.status == 1 ? "Read aborted\n" : test_support::kHelp.back() + "\n";

    const OnATerminal piped = run_on_a_terminal(command, false);
    const OnATerminal together = run_on_a_terminal(command, true);

    EXPECT_EQ(piped.status, c.status);
    EXPECT_TRUE(piped.shown.ends_with(closing)) << piped.shown;
    EXPECT_EQ(piped.err, joined_lines(c.err));
    EXPECT_EQ(together.status, c.status);
    EXPECT_EQ(together.shown, piped.shown + joined_lines(c.err));
    EXPECT_EQ(together.err, "");
}

// Stand in the hint rows for the sandbox's root, and for the first part of
// its absolute path, which the stand-in takes for a run option.
const std::string kRoot = "<root>";
const std::string kTop = "<top>";

std::string filled(std::string text, const Sandbox& box) {
    const std::string top = box.root().substr(1, box.root().find('/', 1) - 1);
    for (const auto& [mark, value] : {std::pair{kRoot, box.root()}, std::pair{kTop, top}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
    return text;
}

// Standard output: a file, a terminal, or /dev/full.
enum class Out { kFile, kTerminal, kFull };

struct HintCase {
    std::string name;
    Tree tree;
    std::vector<std::string> args;
    Lines err; // standard error, every line
    int status = 1;
    std::map<std::string, std::string> env = {}; // settings over the sandbox's
    std::vector<std::string> unset = {};         // settings left out
    std::string cwd = "";                        // below the root; empty: the root
    Out out = Out::kFile;
    bool no_g = false; // the root has no G directory
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

std::string host_file(const std::string& path, const std::string& rest) {
    return "flatcmds: " + path + " is a host file" + rest;
}

std::string no_host_file(const std::string& path) {
    return "flatcmds: " + path + " is no host file; flatcmds takes Guardian names, such as $SYSTEM.STARTUP.STRTCOLD";
}

const std::string kFellBack = "flatcmds: the default subvolume is $SYSTEM.SYSTEM: run flatcmds in " + kRoot +
                              "/G/<vol>/<subvol> or set GUARDIAN_DEFAULTS";

// The host-file line, where the outermost name is the path of a regular
// host file: its Guardian name, or why it has none, PATH as typed and ROOT
// absolute; after the refusal of a run option too. Last of a stop's lines,
// in every mode, also while OUT is a terminal; never for a nested name.
std::vector<HintCase> host_file_cases() {
    const std::string a_path = "G/system/startup/a";
    const std::string a_words = "flatcmds: G/SYSTEM/STARTUP/A: " + kIllegalName;
    const std::string a_named = host_file(a_path, "; its name here is " + name("A"));
    const Tree a = {{a_path, "a1\n"}};
    return {
        {.name = "HostFileOnTheLocalNode", .tree = a, .args = {a_path}, .err = {a_words, a_named}},
        {.name = "HostFileOnAnotherNode",
         .tree = {{"E/east/G/data/cmds/c", "c1\n"}},
         .args = {"E/east/G/data/cmds/c"},
         .err = {"flatcmds: E/EAST/G/DATA/CMDS/C: " + kIllegalName,
                 host_file("E/east/G/data/cmds/c", "; its name here is \\EAST.$DATA.CMDS.C")}},
        {.name = "HostFileWithNoGuardianName",
         .tree = {{"G/system/long_name/a", "a1\n"}},
         .args = {"G/system/long_name/a"},
         .err = {"flatcmds: G/SYSTEM/LONG_NAME/A: " + kIllegalName,
                 host_file("G/system/long_name/a", " with no Guardian name")}},
        // A relative root is shown absolute.
        {.name = "HostFileOutsideTheRoot",
         .tree = {{"cmds/G/", ""}, {"f", "f1\n"}},
         .args = {"./f"},
         .err = {"flatcmds: ./F: " + kIllegalName, host_file("./f", " outside the root, " + kRoot + "/cmds")},
         .env = {{"GUARDIAN_ROOT", "cmds"}}},
        {.name = "HostFileOutsideAnEscapedRoot",
         .tree = {{kOddRoot + "/G/", ""}, {"f", "f1\n"}},
         .args = {"./f"},
         .err = {"flatcmds: ./F: " + kIllegalName,
                 host_file("./f", " outside the root, " + kRoot + "/" + kOddRootShown)},
         .env = {{"GUARDIAN_ROOT", kRoot + "/" + kOddRoot}}},
        // A name without a slash is no host path, even where the current
        // directory holds a host file of that name.
        {.name = "NoHostFileForAPlainNameInItsSubvolume",
         .tree = a,
         .args = {"a"},
         .err = {},
         .status = 0,
         .cwd = "G/system/startup"},
        // PATH escaped with its backslash, NAME with its backslash kept.
        {.name = "HostFileEscaped",
         .tree = {{"b\\ad\ndir\t/f", "f1\n"}},
         .args = {"b\\ad\ndir\t/f"},
         .err = {"flatcmds: B\\AD\\nDIR\\t/F: " + kIllegalName,
                 host_file("b\\\\ad\\ndir\\t/f", " with no Guardian name")}},
        {.name = "HostFileTakenForARunOption",
         .tree = a,
         .args = {kRoot + "/" + a_path},
         .err = {"flatcmds: unknown run option: " + kTop,
                 host_file(kRoot + "/" + a_path, "; its name here is " + name("A"))},
         .status = 2},
        {.name = "DirectoryTakenForARunOption",
         .tree = a,
         .args = {kRoot + "/G/system/startup"},
         .err = {"flatcmds: unknown run option: " + kTop},
         .status = 2},
        {.name = "NoHostFileForADirectory",
         .tree = a,
         .args = {"G/system/startup"},
         .err = {"flatcmds: G/SYSTEM/STARTUP: " + kIllegalName}},
        {.name = "NoHostFileForAMissingPath",
         .tree = a,
         .args = {"G/system/startup/b"},
         .err = {"flatcmds: G/SYSTEM/STARTUP/B: " + kIllegalName, no_host_file("G/system/startup/b")}},
        {.name = "NoHostFileTakenForARunOption",
         .tree = a,
         .args = {kRoot + "/nosuch/f"},
         .err = {"flatcmds: unknown run option: " + kTop, no_host_file(kRoot + "/nosuch/f")},
         .status = 2},
        {.name = "NoHostFileEscaped",
         .tree = a,
         .args = {"b\\ad\ndir/f"},
         .err = {"flatcmds: B\\AD\\nDIR/F: " + kIllegalName, no_host_file("b\\\\ad\\ndir/f")}},
        {.name = "NoHostFileInTheTree",
         .tree = a,
         .args = {"--tree", "G/system/startup/b"},
         .err = {no_host_file("G/system/startup/b")}},
        {.name = "NoHostFileOnATerminal",
         .tree = a,
         .args = {"G/system/startup/b"},
         .err = {"flatcmds: G/SYSTEM/STARTUP/B: " + kIllegalName, no_host_file("G/system/startup/b")},
         .out = Out::kTerminal},
        // A run-option list refused is no path: /BAD/, or /OUT before its name.
        {.name = "NoHostFileForARefusedRunOptionList",
         .tree = a,
         .args = {"/BAD/", "A"},
         .err = {"flatcmds: unknown run option: BAD"},
         .status = 2},
        {.name = "NoHostFileForAnOutWithoutItsSlash",
         .tree = a,
         .args = {"/OUT", "X", "A"},
         .err = {"flatcmds: run-option list without its closing /"},
         .status = 2},
        {.name = "NoHostFileForANestedName",
         .tree = {{a_path, "obey " + a_path + "\n"}},
         .args = {"A"},
         .err = {a_path + ":1: " + a_path + ": " + kIllegalName}},
        {.name = "HostFileInTheTree", .tree = a, .args = {"--tree", a_path}, .err = {a_named}},
        {.name = "HostFileWithTheFiles", .tree = a, .args = {"--files", a_path}, .err = {a_words, a_named}},
        {.name = "HostFileOnATerminal", .tree = a, .args = {a_path}, .err = {a_words, a_named}, .out = Out::kTerminal},
        {.name = "HostFileAfterOutIncomplete",
         .tree = a,
         .args = {a_path},
         .err = {a_words, "flatcmds: OUT is incomplete: error 45 (disk full or file too large)", a_named},
         .out = Out::kFull},
    };
}

// The default-subvolume line, where the defaults fell back to
// $SYSTEM.SYSTEM (GUARDIAN_DEFAULTS unset, the current directory no
// subvolume), the outermost name took a part from them and its file is not
// found (11 or 14), and no line said that no G directory was found. In every
// mode, also while OUT is a terminal; never for a nested file.
std::vector<HintCase> default_subvolume_cases() {
    const std::vector<std::string> unset = {"GUARDIAN_DEFAULTS"};
    const std::string missing = "flatcmds: $SYSTEM.SYSTEM.NOSUCH: " + kNoSuchFile;
    const Tree system = {{"G/system/", ""}};
    return {
        {.name = "FellBackFileNotFound",
         .tree = system,
         .args = {"NOSUCH"},
         .err = {missing, kFellBack},
         .unset = unset},
        {.name = "FellBackVolumeNotFound",
         .tree = {},
         .args = {"NOSUCH"},
         .err = {"flatcmds: $SYSTEM.SYSTEM.NOSUCH: " + kNoSuchVolume, kFellBack},
         .unset = unset},
        {.name = "FellBackSubvolumeGiven",
         .tree = system,
         .args = {"STARTUP.NOSUCH"},
         .err = {"flatcmds: " + name("NOSUCH") + ": " + kNoSuchFile, kFellBack},
         .unset = unset},
        {.name = "FellBackNodeGiven",
         .tree = system,
         .args = {"\\PROD.NOSUCH"},
         .err = {missing, kFellBack},
         .unset = unset},
        {.name = "FellBackRootEscaped",
         .tree = {{kOddRoot + "/G/system/", ""}},
         .args = {"NOSUCH"},
         .err = {missing, "flatcmds: the default subvolume is $SYSTEM.SYSTEM: run flatcmds in " + kRoot + "/" +
                              kOddRootShown + "/G/<vol>/<subvol> or set GUARDIAN_DEFAULTS"},
         .env = {{"GUARDIAN_ROOT", kRoot + "/" + kOddRoot}},
         .unset = unset},
        {.name = "FellBackInTheTree", .tree = system, .args = {"--tree", "NOSUCH"}, .err = {kFellBack}, .unset = unset},
        {.name = "FellBackWithTheFiles",
         .tree = system,
         .args = {"--files", "NOSUCH"},
         .err = {missing, kFellBack},
         .unset = unset},
        {.name = "FellBackOnATerminal",
         .tree = system,
         .args = {"NOSUCH"},
         .err = {missing, kFellBack},
         .unset = unset,
         .out = Out::kTerminal},
        {.name = "DefaultsSetToTheFallBack",
         .tree = system,
         .args = {"NOSUCH"},
         .err = {missing},
         .env = {{"GUARDIAN_DEFAULTS", "$SYSTEM.SYSTEM"}}},
        {.name = "DefaultsOfTheCurrentDirectory",
         .tree = {{"G/system/startup/", ""}},
         .args = {"NOSUCH"},
         .err = {"flatcmds: " + name("NOSUCH") + ": " + kNoSuchFile},
         .unset = unset,
         .cwd = "G/system/startup"},
        {.name = "FellBackVolumeGiven",
         .tree = system,
         .args = {"$SYSTEM.SYSTEM.NOSUCH"},
         .err = {missing},
         .unset = unset},
        {.name = "FellBackNotAnEditFile",
         .tree = {{"G/system/system/sub/", ""}},
         .args = {"SUB"},
         .err =
             {"flatcmds: $SYSTEM.SYSTEM.SUB: error 2 (not an EDIT file: a directory, FIFO, socket, device or process)"},
         .unset = unset},
        {.name = "FellBackNestedFileMissing",
         .tree = {{"G/system/system/a", "obey nosuch\n"}},
         .args = {"A"},
         .err = {"G/system/system/a:1: $SYSTEM.SYSTEM.NOSUCH: " + kNoSuchFile},
         .unset = unset},
        {.name = "FellBackNoGDirectory",
         .tree = {},
         .args = {"NOSUCH"},
         .err = {"flatcmds: no G directory in the current directory or above it; set GUARDIAN_ROOT to the directory "
                 "that holds G",
                 "flatcmds: $SYSTEM.SYSTEM.NOSUCH: " + kNoSuchVolume},
         .unset = {"GUARDIAN_ROOT", "GUARDIAN_DEFAULTS"},
         .no_g = true},
    };
}

std::string volume_lost(const std::string& name) {
    return "flatcmds: " + name + " has lost its $VOL to the shell: put Guardian names in single quotes, as '$APP" +
           name + "'";
}

std::string one_dash(const std::string& word) {
    return "flatcmds: " + word + " is no option here: this host's options begin with --, as 'flatcmds --help' shows";
}

const std::string kRootWithoutG = "flatcmds: GUARDIAN_ROOT has no G directory: set it to the directory that holds G";

// The hints of how a name was typed: a name whose $VOL the shell took (the
// outermost name, or the OUT name of a refused run-option list), a first
// word of one dash; each in its place among the hint lines, in every mode
// and whatever OUT is.
std::vector<HintCase> typing_cases() {
    const Tree a = {{local("A"), "a1\n"}};
    return {
        {.name = "VolumeLostToTheShell",
         .tree = a,
         .args = {".cfg.mid"},
         .err = {"flatcmds: .CFG.MID: " + kIllegalName, volume_lost(".cfg.mid")}},
        {.name = "ProcessLostToTheShell",
         .tree = a,
         .args = {".#zvk", "FILECHAIN"},
         .err = {"flatcmds: .#ZVK: " + kIllegalName, volume_lost(".#zvk")}},
        {.name = "VolumeLostEscaped",
         .tree = a,
         .args = {".c\tfg"},
         .err = {"flatcmds: .C\\tFG: " + kIllegalName, volume_lost(".c\\tfg")}},
        {.name = "VolumeLostInTheTree", .tree = a, .args = {"--tree", ".cfg.mid"}, .err = {volume_lost(".cfg.mid")}},
        {.name = "VolumeLostOnATerminal",
         .tree = a,
         .args = {".cfg.mid"},
         .err = {"flatcmds: .CFG.MID: " + kIllegalName, volume_lost(".cfg.mid")},
         .out = Out::kTerminal},
        {.name = "VolumeLostOfTheOutName",
         .tree = a,
         .args = {"/OUT", ".#zvk/", "A"},
         .err = {"flatcmds: illegal OUT file name: .#zvk", volume_lost(".#zvk")},
         .status = 2},
        {.name = "VolumeLostAfterNoHostFile",
         .tree = a,
         .args = {".cfg/mid"},
         .err = {"flatcmds: .CFG/MID: " + kIllegalName, no_host_file(".cfg/mid"), volume_lost(".cfg/mid")}},
        {.name = "NoVolumeLostForTwoDots", .tree = a, .args = {"..cfg"}, .err = {"flatcmds: ..CFG: " + kIllegalName}},
        {.name = "NoVolumeLostForADotAndADigit", .tree = a, .args = {".5"}, .err = {"flatcmds: .5: " + kIllegalName}},
        {.name = "NoVolumeLostForALegalOutName",
         .tree = a,
         .args = {"/OUT", "X/", ".cfg.mid"},
         .err = {"flatcmds: .CFG.MID: " + kIllegalName, volume_lost(".cfg.mid")}},
        {.name = "OneDash", .tree = a, .args = {"-v"}, .err = {"flatcmds: -V: " + kIllegalName, one_dash("-v")}},
        {.name = "OneDashBeforeAWord",
         .tree = a,
         .args = {"-q", "top"},
         .err = {"flatcmds: unknown key word: TOP", kTryHelpLine, one_dash("-q")},
         .status = 2},
        {.name = "OneDashAfterTheRunOptions",
         .tree = a,
         .args = {"/OUT X/", "-o,filechain"},
         .err = {"flatcmds: -O: " + kIllegalName, one_dash("-o")}},
        {.name = "OneDashAfterNoHostFile",
         .tree = a,
         .args = {"-x/y"},
         .err = {"flatcmds: -X/Y: " + kIllegalName, no_host_file("-x/y"), one_dash("-x/y")}},
        {.name = "OneDashInTheTree", .tree = a, .args = {"--tree", "-v"}, .err = {one_dash("-v")}},
        {.name = "OneDashOnATerminal",
         .tree = a,
         .args = {"-v"},
         .err = {"flatcmds: -V: " + kIllegalName, one_dash("-v")},
         .out = Out::kTerminal},
        {.name = "NoOneDashForTheHelp", .tree = a, .args = {"-H"}, .err = {}, .status = 0},
        {.name = "NoOneDashForTheLongHelp", .tree = a, .args = {"-help"}, .err = {}, .status = 0},
        {.name = "NoOneDashForTwoDashesAfterTheRunOptions",
         .tree = a,
         .args = {"/OUT X/", "--v"},
         .err = {"flatcmds: --V: " + kIllegalName}},
    };
}

// The root without G: GUARDIAN_ROOT set, no G directory there, a volume not
// found (14); the default-subvolume line is then not written.
std::vector<HintCase> root_cases() {
    const std::string no_volume = "flatcmds: " + name("A") + ": " + kNoSuchVolume;
    return {
        {.name = "RootWithoutG", .tree = {}, .args = {"A"}, .err = {no_volume, kRootWithoutG}, .no_g = true},
        {.name = "RootWithoutGDefaultsFellBack",
         .tree = {},
         .args = {"A"},
         .err = {"flatcmds: $SYSTEM.SYSTEM.A: " + kNoSuchVolume, kRootWithoutG},
         .unset = {"GUARDIAN_DEFAULTS"},
         .no_g = true},
        {.name = "RootIsG",
         .tree = {{"G/system/startup/", ""}},
         .args = {"A"},
         .err = {no_volume, kRootWithoutG},
         .env = {{"GUARDIAN_ROOT", kRoot + "/G"}}},
        {.name = "RootWithoutGInTheTree", .tree = {}, .args = {"--tree", "A"}, .err = {kRootWithoutG}, .no_g = true},
        {.name = "RootWithoutGOnATerminal",
         .tree = {},
         .args = {"A"},
         .err = {no_volume, kRootWithoutG},
         .out = Out::kTerminal,
         .no_g = true},
        {.name = "RootWithoutGAfterOneDash",
         .tree = {},
         .args = {"-v"},
         .err = {"flatcmds: -V: " + kIllegalName, one_dash("-v")},
         .no_g = true},
        {.name = "RootWithGVolumeNotFound",
         .tree = {{"G/", ""}},
         .args = {"$NOVOL.SUB.A"},
         .err = {"flatcmds: $NOVOL.SUB.A: " + kNoSuchVolume}},
    };
}

// The command run with standard output as the row asks.
ChildResult run_with_out(const Command& command, Out out) {
    if (out == Out::kTerminal) {
        test_support::Terminal terminal;
        test_support::Program program(command, {.stdout_fd = terminal.slave()});
        terminal.shown();
        return program.wait();
    }
    if (out == Out::kFull) {
        const int full = open("/dev/full", O_WRONLY);
        ChildResult r = test_support::run_program(command, {.stdout_fd = full});
        close(full);
        return r;
    }
    return test_support::run_program(command);
}

class HintLines : public testing::TestWithParam<HintCase> {};

TEST_P(HintLines, ComeLastWhereTheyApply) {
    const HintCase& c = GetParam();
    Sandbox box;
    test_support::make_tree(box, c.tree);
    if (c.no_g) fs::remove(box.path("G"));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(filled(arg, box));
    Command command = test_support::flatcmds_command(box, args);
    for (const auto& [setting, value] : c.env) command.env[setting] = filled(value, box);
    for (const std::string& setting : c.unset) command.env.erase(setting);
    if (!c.cwd.empty()) command.env["PWD"] = command.cwd = box.path(c.cwd);
    Lines err;
    for (const std::string& line : c.err) err.push_back(filled(line, box));

    const ChildResult r = run_with_out(command, c.out);

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(split_lines(r.err), err) << r.err;
}

std::string hint_name(const testing::TestParamInfo<HintCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(HostFile, HintLines, testing::ValuesIn(host_file_cases()), hint_name);
INSTANTIATE_TEST_SUITE_P(DefaultSubvolume, HintLines, testing::ValuesIn(default_subvolume_cases()), hint_name);
INSTANTIATE_TEST_SUITE_P(Typing, HintLines, testing::ValuesIn(typing_cases()), hint_name);
INSTANTIATE_TEST_SUITE_P(Root, HintLines, testing::ValuesIn(root_cases()), hint_name);

// Vim's quickfix, with its default error format, reads the lines of a stop
// as a compiler's: the first entry is the file and line of the fault, and
// each OBEY command that led there is an entry of its own.
TEST(StopLinesInVim, TheQuickfixListLandsOnEachPlace) {
    const std::optional<std::string> vim = test_support::find_in_path("vim");
    if (!vim) GTEST_SKIP() << "vim is not installed: the quickfix list is not tried";
    Sandbox box;
    test_support::make_tree(box, test_support::chain_files(3, "obey MISSING\n"));
    const ChildResult listing = test_support::run_program(test_support::flatcmds_command(box, {"F1"}));
    ASSERT_EQ(listing.status, 1);
    box.write("errs", listing.err);
    const ChildResult r = test_support::run_vim_quickfix(box, *vim, "errs");

    ASSERT_EQ(r.status, 0) << "vim has no quickfix (Debian's vim-tiny): install vim\n" << r.out << r.err;
    EXPECT_EQ(split_lines(box.read("qf")),
              (Lines{local("F3") + "|2|1| " + name("MISSING") + ": " + kNoSuchFile,
                     local("F2") + "|2|1| obeyed from here", local("F1") + "|2|1| obeyed from here"}))
        << listing.err;
}

} // namespace
