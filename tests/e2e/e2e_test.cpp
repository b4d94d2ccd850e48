// End-to-end runs of the built flatcmds: small trees of command files in a
// temporary root, the program started as a user starts it, and its standard
// output (OUT, the home terminal as a stream), standard error and exit status
// compared with what the user must see.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/flatcmds.h"
#include "support/listing.h"
#include "support/sandbox.h"
#include "support/terminal.h"

#include "run_case.h"

namespace fs = std::filesystem;
using test_support::banner_line;
using test_support::cat;
using test_support::chain_files;
using test_support::ChildResult;
using test_support::Command;
using test_support::kHelp;
using test_support::kHostHelp;
using test_support::kNotice;
using test_support::kTryHelp;
using test_support::Lines;
using test_support::lines_of_chain;
using test_support::local;
using test_support::place;
using test_support::report_of_chain;
using test_support::said;
using test_support::Sandbox;

namespace {

// The two lines that open a run's output. The defaults are the node and release expected by the
// cases that leave those settings alone; a case that sets others passes them as the program prints
// them, so `\dev1` and `L6` in the environment are expected back as `\DEV1` and `L06`.
Lines banner(const std::string& node = "\\PROD", const std::string& release = "L21") {
    return {banner_line(node, release), kNotice};
}

using e2e::Case;
using e2e::kAnyRest;
using e2e::out_lines;
using test_support::Tree;

// One small tree that exercises what a listing must keep and what it must act on: an empty line,
// leading blanks that belong to the text, and an OBEY command in mixed case behind two blanks,
// which is still a command and not text.
const Tree kStrtcoldTree = {
    {local("STRTCOLD"), "== cold start\n\n   indented line\n  Obey net\nlast line\n"},
    {local("NET"), "net line\n"},
};

// The command line itself is not listed; what NET holds stands in its place. So the five lines of
// STRTCOLD give five here: four of its own and the one of NET between them.
const Lines kStrtcoldPlain = {"== cold start", "", "   indented line", "net line", "last line"};

// The same five lines with the chain in front: the names of the open files, outermost first,
// parted by blanks and closed by a colon and a blank. An empty line leaves that prefix alone,
// trailing blank included, and after NET ends the prefix falls back to STRTCOLD by itself.
const Lines kStrtcoldChained = {
    "$SYSTEM.STARTUP.STRTCOLD: == cold start",    "$SYSTEM.STARTUP.STRTCOLD: ",
    "$SYSTEM.STARTUP.STRTCOLD:    indented line", "$SYSTEM.STARTUP.STRTCOLD $SYSTEM.STARTUP.NET: net line",
    "$SYSTEM.STARTUP.STRTCOLD: last line",
};

// The smallest tree with something to list. Cases that must be refused use it too, so that a run
// which wrongly went on would show `a1` instead of failing for want of a file.
const Tree kATree = {{local("A"), "a1\n"}};

// Both the complaint and the pointer to the help, in that order. The capitals differ on purpose:
// standard error says `OBEY file name missing`, while OUT says `OBEY File name missing`.
const std::string kNameMissing = said({"OBEY file name missing"}) + kTryHelp;
// These three are the tails of standard-error messages, put after the file's name and a colon. The
// number must agree with the one in the matching `Error N while accessing OBEY file` line on OUT;
// numbers needed by fewer cases are spelled out where they are used.
const std::string kNoSuchFile = "error 11 (no such file or subvolume)";
const std::string kIllegalName = "error 13 (illegal name)";
const std::string kLineTooLong = "error 21 (line too long or illegal count)";

// F1 to F10 chained, and an OBEY command in F10 on its second line.
std::string more_than_ten_chained() {
    // The first line is where the run stopped, the second line of F10, and the callers follow it.
    // That order, innermost first, is the reverse of the chain report on OUT, which starts from
    // the top file.
    Lines lines = {place("F10", 2) + "more than 10 files chained"};
    // Counting down gives F9 first and F1 last, nine lines after the one of F10, so ten in all.
    // The 2 is the line on which each file obeys the next one.
    for (int i = 9; i >= 1; --i) lines.push_back(place("F" + std::to_string(i), 2) + "obeyed from here");
    return said(lines);
}

// What a run that lists A to its end writes: the banner, the lines given, and the closing message.
// An empty list is a valid argument and stands for an empty file, which still reads successfully.
Lines listing_of_a(const Lines& listed) { return cat({banner(), listed, {"Read successful"}}); }

// The parameter text A, blanks and FILECHAIN, `bytes` long.
std::string long_parameters(size_t bytes) { return "A" + std::string(bytes - 1 - 9, ' ') + "FILECHAIN"; }

// Builds the whole table: first the cases written out one by one, then two groups generated from
// shorter tables, where only the name, the parameters and at times one word differ. The longest
// parameter text is made to measure: `long_parameters(529)` is the A, 519 blanks and the 9 bytes
// of FILECHAIN and must be listed, while 530 has one blank more and must be refused with status 2.
std::vector<Case> cases() {
    // Designated initializers have to follow the order in which Case declares its members, or the
    // table does not compile; members left out keep their defaults. Of the statuses given, 1 goes
    // with a file that cannot be opened or read on, or with a chain that loops or grows too long,
    // and 2 with parameters, run options or settings that are refused. Status 2 can still come
    // with text on OUT, as when the file name is missing.
    std::vector<Case> all = {
        // What the run writes, path by path.
        {.name = "NoParameters",
         .tree = kATree,
         .args = {},
         .out = cat({{"OBEY File name missing"}, kHelp}),
         .status = 2,
         .err = kNameMissing},
        // The program reads no parameters from standard input.
        {.name = "NoParametersAndAFileNameOnStandardInput",
         .tree = kATree,
         .args = {},
         .out = cat({{"OBEY File name missing"}, kHelp}),
         .status = 2,
         .err = kNameMissing,
         .input = "A\n"},
        {.name = "BlankParameters",
         .tree = kATree,
         .args = {"   "},
         .out = cat({{"OBEY File name missing"}, kHelp}),
         .status = 2,
         .err = kNameMissing},
        {.name = "Listing",
         .tree = kStrtcoldTree,
         .args = {"STRTCOLD"},
         .out = cat({banner(), kStrtcoldPlain, {"Read successful"}})},
        {.name = "EmptyFile", .tree = {{local("A"), ""}}, .args = {"A"}, .out = listing_of_a({})},
        {.name = "CallsItself",
         .tree = {{local("A"), "a1\nOBEY A\nnever\n"}},
         .args = {"A"},
         .out = cat({banner(),
                     {"a1", "*** Error ***", "File $SYSTEM.STARTUP.A calles itself!", "$SYSTEM.STARTUP.A",
                      " $SYSTEM.STARTUP.A", "Read aborted"}}),
         .status = 1,
         .err = said({place("A", 2) + "$SYSTEM.STARTUP.A calls itself"})},
        {.name = "CallsItselfThroughAnother",
         .tree = {{local("A"), "obey b\nnever\n"}, {local("B"), "b1\nO \\prod.$system.startup.a\n"}},
         .args = {"A,FILECHAIN"},
         .out =
             cat({banner(),
                  {"$SYSTEM.STARTUP.A $SYSTEM.STARTUP.B: b1", "*** Error ***", "File $SYSTEM.STARTUP.A calles itself!",
                   "$SYSTEM.STARTUP.A", " $SYSTEM.STARTUP.B", "  $SYSTEM.STARTUP.A", "Read aborted"}}),
         .status = 1,
         .err = said({place("B", 2) + "$SYSTEM.STARTUP.A calls itself", place("A", 1) + "obeyed from here"})},
        {.name = "TenFilesChained",
         .tree = chain_files(10),
         .args = {"F1"},
         .out = cat({banner(), lines_of_chain(10), {"Read successful"}})},
        {.name = "MoreThanTenFilesChained",
         .tree = chain_files(10, "obey F11\n"),
         .args = {"F1"},
         .out =
             cat({banner(), lines_of_chain(10), {"More than 10 files chained"}, report_of_chain(10), {"Read aborted"}}),
         .status = 1,
         .err = more_than_ten_chained()},
        {.name = "TopFileMissing",
         .tree = kATree,
         .args = {"NOSUCH"},
         .out = cat({banner(), {"Error 11 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.NOSUCH", "Read aborted"}}),
         .status = 1,
         .err = said({"$SYSTEM.STARTUP.NOSUCH: " + kNoSuchFile})},
        {.name = "TopFileIsDirectory",
         .tree = {{local("SUB") + "/", ""}},
         .args = {"SUB"},
         .out = cat({banner(), {"Error 2 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.SUB", "Read aborted"}}),
         .status = 1,
         .err =
             said({"$SYSTEM.STARTUP.SUB: error 2 (not an EDIT file: a directory, FIFO, socket, device or process)"})},
        {.name = "NestedFileMissing",
         .tree = {{local("A"), "a1\nobey b\nnever\n"}, {local("B"), "b1\nO MISSING\n"}},
         .args = {"A"},
         .out = cat({banner(),
                     {"a1", "b1", "Error 11 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.MISSING",
                      "$SYSTEM.STARTUP.A", " $SYSTEM.STARTUP.B", "  $SYSTEM.STARTUP.MISSING", "Read aborted"}}),
         .status = 1,
         .err = said({place("B", 2) + "$SYSTEM.STARTUP.MISSING: " + kNoSuchFile, place("A", 2) + "obeyed from here"})},
        // 123 bytes is the longest line the run takes; a longer one fails the read.
        {.name = "NestedLineTooLong",
         .tree = {{local("A"), "obey b\n"},
                  {local("B"), "b1\n" + std::string(123, 'x') + "\n" + std::string(124, 'y') + "\nnever\n"}},
         .args = {"A"},
         .out = cat({banner(),
                     {"b1", std::string(123, 'x'), "Error 21 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.B",
                      "$SYSTEM.STARTUP.A", " $SYSTEM.STARTUP.B", "Read aborted"}}),
         .status = 1,
         .err = said({place("B", 3) + "$SYSTEM.STARTUP.B: " + kLineTooLong, place("A", 1) + "obeyed from here"})},
        {.name = "TopLineTooLong",
         .tree = {{local("A"), std::string(123, 'x') + "\n" + std::string(124, 'y') + "\nnever\n"}},
         .args = {"A"},
         .out = cat(
             {banner(),
              {std::string(123, 'x'), "Error 21 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.A", "Read aborted"}}),
         .status = 1,
         .err = said({place("A", 2) + "$SYSTEM.STARTUP.A: " + kLineTooLong})},
        // A CR before the LF is not part of the line, nor of a name on it.
        {.name = "CrlfLines",
         .tree = {{local("A"), std::string(123, 'x') + "\r\n\r\nO b\r\na2\r\n"}, {local("B"), "b1\r\n"}},
         .args = {"A"},
         .out = cat({banner(), {std::string(123, 'x'), "", "b1", "a2", "Read successful"}})},
        {.name = "LastLinesWithoutLf",
         .tree = {{local("A"), "a1\nO b"}, {local("B"), "b1\nb2\r"}},
         .args = {"A"},
         .out = cat({banner(), {"a1", "b1", "b2", "Read successful"}})},
        {.name = "FileOfNulBytes",
         .tree = {{local("A"), std::string(3, '\0') + "\n\n" + std::string(123, '\0')}},
         .args = {"A"},
         .out = cat({banner(), {std::string(3, '\0'), "", std::string(123, '\0'), "Read successful"}})},
        {.name = "FileOfNulBytesTooLong",
         .tree = {{local("A"), std::string(200, '\0')}},
         .args = {"A"},
         .out = cat({banner(), {"Error 21 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.A", "Read aborted"}}),
         .status = 1,
         .err = said({place("A", 1) + "$SYSTEM.STARTUP.A: " + kLineTooLong})},
        // A zero byte ends an OBEY line for the reader: the name is empty.
        {.name = "NulAfterTheObeyWord",
         .tree = {{local("A"), "a1\nO " + std::string(1, '\0') + "b\n"}, {local("B"), "b1\n"}},
         .args = {"A"},
         .out =
             cat({banner(), {"a1", "Error 13 while accessing OBEY file: ", "$SYSTEM.STARTUP.A", " ", "Read aborted"}}),
         .status = 1,
         .err = said({place("A", 2) + "(empty name): " + kIllegalName})},
        {.name = "NestedFileOnMissingNode",
         .tree = {{local("A"), "O \\WEST.$SYSTEM.STARTUP.B\n"}},
         .args = {"A"},
         .out = cat({banner(),
                     {"Error 18 while accessing OBEY file: \\WEST.$SYSTEM.STARTUP.B", "$SYSTEM.STARTUP.A",
                      " \\WEST.$SYSTEM.STARTUP.B", "Read aborted"}}),
         .status = 1,
         .err = said({place("A", 1) + "\\WEST.$SYSTEM.STARTUP.B: error 18 (no such node)"})},
        // Names on another node keep their node in the prefix and in the report.
        {.name = "ChainThroughAnotherNode",
         .tree = {{local("A"), "a1\nobey \\east.$system.startup.b\n"},
                  {"E/east/G/system/startup/b", "b1\nO \\EAST.$SYSTEM.STARTUP.GONE\n"}},
         .args = {"A", "FILECHAIN"},
         .out = cat({banner(),
                     {"$SYSTEM.STARTUP.A: a1", "$SYSTEM.STARTUP.A \\EAST.$SYSTEM.STARTUP.B: b1",
                      "Error 11 while accessing OBEY file: \\EAST.$SYSTEM.STARTUP.GONE", "$SYSTEM.STARTUP.A",
                      " \\EAST.$SYSTEM.STARTUP.B", "  \\EAST.$SYSTEM.STARTUP.GONE", "Read aborted"}}),
         .status = 1,
         .err = said({"E/east/G/system/startup/b:2: \\EAST.$SYSTEM.STARTUP.GONE: " + kNoSuchFile,
                      place("A", 2) + "obeyed from here"})},

        // The parameter texts.
        {.name = "HelpH", .tree = kATree, .args = {"-h"}, .out = cat({banner(), kHelp})},
        {.name = "HelpUpper", .tree = kATree, .args = {"-HELP"}, .out = cat({banner(), kHelp})},
        {.name = "HelpLower", .tree = kATree, .args = {"-help"}, .out = cat({banner(), kHelp})},
        {.name = "HelpMixed", .tree = kATree, .args = {"-Help"}, .out = cat({banner(), kHelp})},
        {.name = "HelpBeforeKeyword", .tree = kATree, .args = {"-H,FILECHAIN"}, .out = cat({banner(), kHelp})},
        {.name = "HelpTooShortIsAFileName",
         .tree = kATree,
         .args = {"-HEL"},
         .out = cat({banner(), {"Error 13 while accessing OBEY file: " + kAnyRest, "Read aborted"}}),
         .status = 1,
         .err = said({"-HEL: " + kIllegalName,
                      "-HEL is no option here: this host's options begin with --, as 'flatcmds --help' shows"})},
        {.name = "HelpTooLongIsAFileName",
         .tree = kATree,
         .args = {"-HELPS"},
         .out = cat({banner(), {"Error 13 while accessing OBEY file: " + kAnyRest, "Read aborted"}}),
         .status = 1,
         .err = said({"-HELPS: " + kIllegalName,
                      "-HELPS is no option here: this host's options begin with --, as 'flatcmds --help' shows"})},
        {.name = "SingleCommaIsAnEmptyName",
         .tree = kATree,
         .args = {","},
         .out = cat({banner(), {"Error 13 while accessing OBEY file: " + kAnyRest, "Read aborted"}}),
         .status = 1,
         .err = said({"(empty name): " + kIllegalName})},
        {.name = "LongestParameterText",
         .tree = kATree,
         .args = {long_parameters(529)},
         .out = listing_of_a({"$SYSTEM.STARTUP.A: a1"})},

        // The host options: a first argument that begins with --. Those that
        // take nothing are refused with anything after them, and so is one
        // that is none, once the settings are checked.
        {.name = "HelpDoubleDash", .tree = kATree, .args = {"--help"}, .out = cat({banner(), kHelp, kHostHelp})},
        {.name = "HelpDoubleDashAndMore",
         .tree = kATree,
         .args = {"--help", "FILECHAIN"},
         .out = {},
         .status = 2,
         .err = said({"--help takes nothing after it"}) + kTryHelp},
        // The version of project(), then the banner.
        {.name = "Version",
         .tree = kATree,
         .args = {"--version"},
         .out = cat({{"flatcmds " FLATCMDS_VERSION}, banner()})},
        {.name = "VersionAndMore",
         .tree = kATree,
         .args = {"--version", "FILECHAIN"},
         .out = {},
         .status = 2,
         .err = said({"--version takes nothing after it"}) + kTryHelp},
        {.name = "UnknownOption",
         .tree = kATree,
         .args = {"--bogus", "A"},
         .out = {},
         .status = 2,
         .err = said({"unknown option: --bogus"}) + kTryHelp},
        {.name = "DoubleDashAlone",
         .tree = kATree,
         .args = {"--"},
         .out = {},
         .status = 2,
         .err = said({"unknown option: --"}) + kTryHelp},
        {.name = "OptionWithValue",
         .tree = kATree,
         .args = {"--tree=A"},
         .out = {},
         .status = 2,
         .err = said({"unknown option: --tree=A"}) + kTryHelp},
        {.name = "UnknownOptionEscaped",
         .tree = kATree,
         .args = {"--a\tb\n"},
         .out = {},
         .status = 2,
         .err = said({"unknown option: --a\\tb\\n"}) + kTryHelp},
        // An option's name as typed: no other case of it.
        {.name = "OptionInAnotherCase",
         .tree = kATree,
         .args = {"--HELP"},
         .out = {},
         .status = 2,
         .err = said({"unknown option: --HELP"}) + kTryHelp},
        {.name = "UnknownOptionWithMalformedSetting",
         .tree = kATree,
         .args = {"--bogus"},
         .out = {},
         .status = 2,
         .err = "GUARDIAN_NODE",
         .env = {{"GUARDIAN_NODE", "PROD"}}},
        {.name = "VersionWithMalformedSetting",
         .tree = kATree,
         .args = {"--version"},
         .out = {},
         .status = 2,
         .err = "GUARDIAN_NODE",
         .env = {{"GUARDIAN_NODE", "PROD"}}},
        {.name = "HelpAndMoreWithMalformedSetting",
         .tree = kATree,
         .args = {"--help", "A"},
         .out = {},
         .status = 2,
         .err = "GUARDIAN_NODE",
         .env = {{"GUARDIAN_NODE", "PROD"}}},
        {.name = "TreeRefusalWithMalformedSetting",
         .tree = kATree,
         .args = {"--tree", "A", "B"},
         .out = {},
         .status = 2,
         .err = "GUARDIAN_NODE",
         .env = {{"GUARDIAN_NODE", "PROD"}}},

        // Before the program starts.
        {.name = "UnknownRunOption", .tree = kATree, .args = {"/PRI", "150/", "A"}, .out = {}, .status = 2, .err = ""},
        {.name = "EmptyRunOptions", .tree = kATree, .args = {"//", "A"}, .out = {}, .status = 2, .err = ""},
        {.name = "RunOptionsNotClosed",
         .tree = kATree,
         .args = {"/OUT", "LISTING", "A"},
         .out = {},
         .status = 2,
         .err = ""},
        {.name = "IllegalOutName",
         .tree = kATree,
         .args = {"/OUT", "TOOLONGNAME/", "A"},
         .out = {},
         .status = 2,
         .err = ""},
        {.name = "OutOnUnknownNode",
         .tree = kATree,
         .args = {"/OUT", "\\WEST.$DATA.LISTS.A/", "A"},
         .out = {},
         .status = 2,
         .err = ""},
        {.name = "ParameterTextTooLong",
         .tree = kATree,
         .args = {long_parameters(530)},
         .out = {},
         .status = 2,
         .err = ""},
        {.name = "MalformedNode",
         .tree = kATree,
         .args = {"A"},
         .out = {},
         .status = 2,
         .err = "GUARDIAN_NODE",
         .env = {{"GUARDIAN_NODE", "PROD"}}},
        {.name = "MalformedDefaults",
         .tree = kATree,
         .args = {"A"},
         .out = {},
         .status = 2,
         .err = "GUARDIAN_DEFAULTS",
         .env = {{"GUARDIAN_DEFAULTS", "$SYSTEM"}}},
        {.name = "MalformedRelease",
         .tree = kATree,
         .args = {"A"},
         .out = {},
         .status = 2,
         .err = "GUARDIAN_OSVERSION",
         .env = {{"GUARDIAN_OSVERSION", "L100"}}},

        // The banner follows the settings.
        {.name = "BannerOfOneDigitRelease",
         .tree = kATree,
         .args = {"-H"},
         .out = cat({banner("\\DEV1", "L06"), kHelp}),
         .env = {{"GUARDIAN_NODE", "\\dev1"}, {"GUARDIAN_OSVERSION", "L6"}}},

        // OUT files.
        {.name = "OutToNewEditFile",
         .tree = {{local("A"), "a1\n\n"}},
         .args = {"/OUT", "LISTING/", "A"},
         .out = listing_of_a({"a1", ""}),
         .out_file = local("LISTING")},
        {.name = "OutToNewSubvolume",
         .tree = {{local("A"), "a1\n"}, {"G/data/", ""}},
         .args = {"/out", "$data.lists.flat/", "a"},
         .out = listing_of_a({"a1"}),
         .out_file = "G/data/lists/flat"},
        {.name = "OutOnMissingVolume",
         .tree = kATree,
         .args = {"/OUT", "$NOVOL.LISTS.A/", "A"},
         .out = {},
         .status = 1,
         .err = "Can't open OUT file\nflatcmds: \\PROD.$NOVOL.LISTS.A: error 14 (no such volume, device or process)\n"},
        // OUT is not standard output: standard error says why all the same.
        {.name = "TopFileMissingListedToAnEditFile",
         .tree = kATree,
         .args = {"/OUT", "LISTING/", "NOSUCH"},
         .out = cat({banner(), {"Error 11 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.NOSUCH", "Read aborted"}}),
         .status = 1,
         .err = said({"$SYSTEM.STARTUP.NOSUCH: " + kNoSuchFile}),
         .out_file = local("LISTING")},
        // Blanks before the run-option list are skipped, as a command interpreter skips them.
        {.name = "BlanksBeforeRunOptions",
         .tree = kATree,
         .args = {" /OUT X/ A"},
         .out = listing_of_a({"a1"}),
         .out_file = local("X")},

        // On a terminal OUT the closing message says why, and standard error
        // says it too, with the places.
        {.name = "NestedFileMissingOnATerminal",
         .tree = {{local("A"), "a1\nobey b\n"}, {local("B"), "O MISSING\n"}},
         .args = {"A"},
         .out = cat({banner(),
                     {"a1", "Error 11 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.MISSING", "$SYSTEM.STARTUP.A",
                      " $SYSTEM.STARTUP.B", "  $SYSTEM.STARTUP.MISSING", "Read aborted"}}),
         .status = 1,
         .err = said({place("B", 1) + "$SYSTEM.STARTUP.MISSING: " + kNoSuchFile, place("A", 2) + "obeyed from here"}),
         .terminal = true},
        {.name = "CallsItselfOnATerminal",
         .tree = {{local("A"), "OBEY A\n"}},
         .args = {"A"},
         .out = cat({banner(),
                     {"*** Error ***", "File $SYSTEM.STARTUP.A calles itself!", "$SYSTEM.STARTUP.A",
                      " $SYSTEM.STARTUP.A", "Read aborted"}}),
         .status = 1,
         .err = said({place("A", 1) + "$SYSTEM.STARTUP.A calls itself"}),
         .terminal = true},
        {.name = "NoParametersOnATerminal",
         .tree = kATree,
         .args = {},
         .out = cat({{"OBEY File name missing"}, kHelp}),
         .status = 2,
         .err = said({"OBEY file name missing"}) + kTryHelp,
         .terminal = true},
        {.name = "UnknownKeyWordOnATerminal",
         .tree = kATree,
         .args = {"A", "X"},
         .out = cat({banner(), {"Unknown key word used"}, kHelp}),
         .status = 2,
         .err = said({"unknown key word: X"}) + kTryHelp,
         .terminal = true},

        // The bundled example tree lists whole.
        {.name = "ExampleTree",
         .tree = {},
         .args = {"STRTCOLD,", "FILECHAIN"},
         .out = {"$SYSTEM.STARTUP.STRTCOLD: COMMENT Cold start complete", "Read successful"},
         .env = {{"GUARDIAN_ROOT", FLATCMDS_EXAMPLES}, {"GUARDIAN_NODE", "\\DEMO"}},
         .tail = true},
    };

    // Every spelling of the keyword lists with the file chain; every other
    // second or third word is refused.
    const std::vector<std::pair<std::string, std::vector<std::string>>> chained = {
        {"KeywordAfterComma", {"STRTCOLD,FILECHAIN"}},
        {"KeywordAfterBlank", {"STRTCOLD", "FILECHAIN"}},
        {"KeywordAfterSpacedComma", {"STRTCOLD", ",", "FILECHAIN"}},
        {"KeywordAfterCommaAndBlank", {"STRTCOLD,", "FILECHAIN"}},
        {"KeywordLowerCase", {"strtcold,filechain"}},
    };
    // Each inner vector is the argument list as a shell would pass it, so `STRTCOLD`, `,`,
    // `FILECHAIN` are three arguments and `strtcold,filechain` is one. All must end in one and the
    // same listing, with the names in capitals in the prefix even where they were typed in lower
    // case.
    for (const auto& [name, args] : chained)
        all.push_back({.name = name,
                       .tree = kStrtcoldTree,
                       .args = args,
                       .out = cat({banner(), kStrtcoldChained, {"Read successful"}})});
    // The word refused: the second, or the third after FILECHAIN, upshifted.
    const std::vector<std::tuple<std::string, std::string, std::string>> refused = {
        {"KeywordThenThirdWord", "STRTCOLD,FILECHAIN,X", "X"},
        {"KeywordTooLong", "STRTCOLD,FILECHAINX", "FILECHAINX"},
        {"KeywordTooLongInLowerCase", "strtcold filechainx", "FILECHAINX"},
        {"KeywordTooShort", "STRTCOLD,FILE", "FILE"},
        {"HelpAsSecondWord", "STRTCOLD,-H", "-H"},
    };
    // Here the text is a single argument, and `word` is what standard error must quote: `strtcold
    // filechainx` has to come back as `unknown key word: FILECHAINX`. The tree does hold STRTCOLD,
    // yet no line of it is expected, because the parameters are judged before the file is listed.
    // `-H` is help as the first word only; as the second it is refused like any other.
    for (const auto& [name, text, word] : refused)
        all.push_back({.name = name,
                       .tree = kStrtcoldTree,
                       .args = {text},
                       .out = cat({banner(), {"Unknown key word used"}, kHelp}),
                       .status = 2,
                       .err = said({"unknown key word: " + word}) + kTryHelp});
    return all;
}

// An empty fixture, needed only to carry the Case as the test's parameter. Nothing is kept here
// from one case to the next.
class Run : public testing::TestWithParam<Case> {};

// The body holds no checks of its own, so that every case is held to the same comparison. A case
// that needs another kind of check gets a test of its own, like those below.
TEST_P(Run, WritesItsOutAndEndsWithItsStatus) { e2e::expect_run(GetParam()); }

// GoogleTest wants the names within one instantiation to be unique and made of letters, digits and
// underscores. Give a new case a name that keeps to this, without blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Paths, Run, testing::ValuesIn(cases()), e2e::case_name);

// Odd lines listed byte for byte, plain and with the file chain: every
// length the run takes, CRs, a NUL byte, look-alikes of the OBEY words and a
// last line without LF; each line longer than 123 bytes ends the listing.
TEST(OddLines, AreListedByteForByte) {
    // `file` collects the bytes to be stored and `lines` the lines that must come back. The two
    // grow together through `add`, so the n-th entry of `lines` is always the n-th line of the
    // file.
    std::string file;
    Lines lines;
    // `line` is what the listing must show and `stored` is how it lies in the file, line end
    // included. They are passed apart because they may differ by more than an LF: `crlf` is stored
    // as `crlf`, CR, LF. A stored text must hold exactly one line, or the two collections fall out
    // of step.
    const auto add = [&](const std::string& line, const std::string& stored) {
        file += stored;
        lines.push_back(line);
    };
    // Gives 124 lines, from the empty one up to the longest allowed. The letter changes with the
    // length, b for 1, z for 25, a again for 26 and t for 123, so neighbouring lines differ in
    // content as well as in length and a mix-up between them is seen.
    for (size_t n = 0; n <= 123; ++n) {
        const std::string line(n, static_cast<char>('a' + n % 26));
        add(line, line + "\n");
    }
    // With its CR this line takes 124 bytes before the LF, one more than the limit. It must be
    // listed all the same, since the CR is taken off before the length counts.
    add(std::string(123, 'z'), std::string(123, 'z') + "\r\n");
    // Only a CR right before the line end is dropped; one inside the line is text and has to come
    // through.
    add("cr\rinside", "cr\rinside\n");
    add("crlf", "crlf\r\n");
    // The lengths are given because a string built from the bare literal would end at the zero
    // byte and hold just `nul`. The line is 3 + 1 + 4 = 8 bytes, and the LF makes the stored text
    // 9.
    add(std::string("nul\0byte", 8), std::string("nul\0byte\n", 9));
    // Each of these comes close to an OBEY command and must still be listed as text: the word runs
    // on (`OBEYX f`), is cut short (`Ob f`), is followed by something other than a blank (`o,f`, `
    // OBEY.`), has another letter before it (`xO f`), or has no name after it (`O`, `obey`). None
    // of them may open a file, as there is none called F here.
    for (const char* look_alike : {"OBEYX f", "o,f", "Ob f", "OBE f", "oBeYf", "O", "obey", "xO f", " OBEY."})
        add(look_alike, std::string(look_alike) + "\n");
    // This has to stay the last call of `add`: with no LF stored, whatever came after it would
    // join this line.
    add("last line without LF", "last line without LF");
    Sandbox box;
    box.write(local("ODD"), file);
    // Both runs read the same stored file, so any difference between them can come only from the
    // keyword.
    for (const bool chained : {false, true}) {
        SCOPED_TRACE(chained ? "FILECHAIN" : "plain");
        Lines expected;
        // The prefix goes before every line, whatever is in it; the empty line at the top must
        // therefore come out as `$SYSTEM.STARTUP.ODD: ` with its trailing blank.
        for (const std::string& line : lines) expected.push_back((chained ? "$SYSTEM.STARTUP.ODD: " : "") + line);
        const ChildResult r =
            test_support::run_program(test_support::flatcmds_command(box, {chained ? "ODD,FILECHAIN" : "ODD"}));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(out_lines(r.out), test_support::with_notice(cat({banner(), expected, {"Read successful"}})));
    }
    // The lengths just past the limit, 124 being the first that fails.
    for (size_t n = 124; n <= 130; ++n) {
        SCOPED_TRACE(n);
        // LONG is written anew for each length. The line before the long one shows that the run
        // lists up to the failure, and the line after it that nothing is listed beyond.
        box.write(local("LONG"), "before\n" + std::string(n, 'L') + "\nnever\n");
        const ChildResult r = test_support::run_program(test_support::flatcmds_command(box, {"LONG"}));
        EXPECT_EQ(r.status, 1);
        // The file is the top one, so no chain of names stands between the error and `Read
        // aborted`, unlike the report for a file reached through OBEY.
        EXPECT_EQ(
            out_lines(r.out),
            test_support::with_notice(
                cat({banner(),
                     {"before", "Error 21 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.LONG", "Read aborted"}})));
    }
}

// A reader that goes away ends the run by SIGPIPE at once, quietly, as it
// ends cat. The listing is far longer than a pipe holds, so the end can only
// come from the closed pipe.
TEST(ClosedPipe, EndsTheRunBySigpipe) {
    Sandbox box;
    std::string big;
    // Comes to about a million bytes (1,088,890), against the 64 KiB a Linux pipe holds by
    // default. Each line has at most 10 bytes, far below the length limit, so the file could be
    // listed whole if the reader stayed.
    for (int i = 0; i < 100000; ++i) big += "line " + std::to_string(i) + "\n";
    box.write(local("BIG"), big);
    // A pipeline's status is that of its last command, here `head`, so the program's own has to be
    // saved on the way: the braces keep `echo $?` next to it, and the redirection sends the number
    // to a file instead of the pipe that is by then closed. `head -1` takes one line and leaves.
    Command command{.argv = {"/bin/sh", "-c", "{ \"$FLATCMDS\" BIG; echo $? >status; } | head -1"},
                    .env = box.env(),
                    .cwd = box.root()};
    // The child gets just the environment given here, and the shell needs a PATH to find `head`.
    command.env["PATH"] = "/usr/bin:/bin";
    // Passed as a variable and quoted in the script, so that a path with blanks or other shell
    // characters in it needs no escaping.
    command.env["FLATCMDS"] = test_support::flatcmds_bin();

    const ChildResult r = test_support::run_program(command);

    // This is the status of `head`, which got its line; it says nothing about the program.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner_line() + "\n");
    // Being ended by the signal leaves no chance for a message. Text here would mean that the
    // program had caught the failed write and reported it.
    EXPECT_EQ(r.err, "");
    // A shell reports a command ended by a signal as 128 plus the signal's number, and SIGPIPE is
    // 13: 128 + 13 = 141. The file is in the sandbox's root because the shell was started there.
    EXPECT_EQ(box.read("status"), "141\n");
}

// Standard error says why after the listing is handed to the host, so that
// `>file 2>&1` keeps the two in order.
TEST(StoppedShort, WhyComesAfterTheListingInAFileOfBoth) {
    Sandbox box;
    box.write(local("A"), "a1\nobey b\n");
    box.write(local("B"), "b1\nO MISSING\n");
    Command command = test_support::flatcmds_command(box, {"A"});
    // Makes standard error a second descriptor for whatever standard output is, as `2>&1` does.
    // Both then arrive in `r.out` in the order they were written, which two separate pipes could
    // not show.
    command.prepare = [] { dup2(STDOUT_FILENO, STDERR_FILENO); };

    const ChildResult r = test_support::run_program(command);

    EXPECT_EQ(r.status, 1);
    // The listing down to its closing message, kept apart from the reasons so that the comparison
    // below can put one after the other.
    const Lines listing =
        cat({banner(),
             {"a1", "b1", "Error 11 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.MISSING", "$SYSTEM.STARTUP.A",
              " $SYSTEM.STARTUP.B", "  $SYSTEM.STARTUP.MISSING", "Read aborted"}});
    // Should the program write its reasons while part of the listing still sat in a buffer, they
    // would come out ahead of it and this comparison would fail. `said` gives one string, so it is
    // split into lines to be joined to the listing: first the place in B that failed, then the one
    // in A that led there.
    EXPECT_EQ(out_lines(r.out),
              test_support::with_notice(cat(
                  {listing, test_support::split_lines(said({place("B", 2) + "$SYSTEM.STARTUP.MISSING: " + kNoSuchFile,
                                                            place("A", 2) + "obeyed from here"}))})));
}

// Without GUARDIAN_ROOT, in a directory with no G at or above it, the first
// name looked up says why nothing can be found; once a run.
TEST(MissingRoot, FirstLookupSaysNoGDirectoryWasFound) {
    Sandbox box;
    // An array and not a pointer to a literal, since `mkdtemp` writes the name it chose over the
    // six X's. The directory lies outside the sandbox because the search goes upwards; for the
    // same reason the test relies on there being no G in `/tmp` or `/`.
    char templ[] = "/tmp/flatcmds-noroot-XXXXXX";
    // If the directory could not be made, the template names nothing usable, and the rest of the
    // test must not run on it.
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string nowhere = templ;
    test_support::Command command = test_support::flatcmds_command(box, {"A"});
    // With the variable set the program would have its root and would not search from the current
    // directory.
    command.env.erase("GUARDIAN_ROOT");
    command.cwd = nowhere;

    const test_support::ChildResult r = test_support::run_program(command);
    // Removed before the checks, since a failed ASSERT leaves the test at once and would leave the
    // directory behind.
    fs::remove_all(nowhere);

    EXPECT_EQ(r.status, 1);
    const Lines err = test_support::split_lines(r.err);
    // Exactly two lines: the explanation, once, and the ordinary message for the file. It is an
    // ASSERT because the checks below index both.
    ASSERT_EQ(err.size(), 2u) << r.err;
    EXPECT_NE(err[0].find("no G directory"), std::string::npos) << r.err;
    EXPECT_NE(err[0].find("GUARDIAN_ROOT"), std::string::npos) << r.err;
    // Without a root not even the volume can be found, hence 14, whereas a file missing from a
    // volume that exists gives 11.
    EXPECT_EQ(err[1], "flatcmds: $SYSTEM.STARTUP.A: error 14 (no such volume, device or process)");
    // OUT keeps its usual wording and names the file with its node, while standard error leaves
    // the local node out.
    EXPECT_NE(r.out.find("Error 14 while accessing OBEY file: \\PROD.$SYSTEM.STARTUP.A"), std::string::npos) << r.out;
}

// Looks at the built program itself and does not run it: the entry's name has to be found in the
// symbol table exactly as spelled.
TEST(VersionEntry, StandsUnmangledInTheSymbolTable) {
    const std::optional<std::string> nm = test_support::find_in_path("nm");
    // A host without the tool skips the test instead of failing it, as that says nothing about the
    // program.
    if (!nm) GTEST_SKIP() << "nm is not installed";

    // The environment can be empty because the tool has already been looked up and needs no PATH
    // here.
    const ChildResult r = test_support::run_program({.argv = {*nm, test_support::flatcmds_bin()}, .env = {}});

    ASSERT_EQ(r.status, 0) << r.err;
    // In the output of `nm` a capital T marks a global symbol in the code section; a lower-case t
    // would be a local one. The blank before and the line end after pin the whole name, so a
    // C++-mangled form, with its `_Z` prefix and parameter suffix, would not match.
    EXPECT_NE(r.out.find(" T T5309H02_FLATCMDS101_06SEP2001\n"), std::string::npos);
}

// After `cd <root>/G/othvol/sub`, where othvol is a symbolic link to a volume
// on another disk, the shell's PWD names the subvolume: its files are found
// by their file names alone, the root found from there.
TEST(CurrentDirectory, ASubvolumeEnteredThroughALinkIsTheDefaultOne) {
    Sandbox box;
    // The real place of the file is outside G, reached only through the link made next. It is
    // stored as `f` in lower case and asked for as `F`.
    box.write("disks/two/vol/sub/f", "in F\n");
    // `create_symlink` makes no parent directories, so G must already be there in the sandbox.
    fs::create_symlink(box.path("disks/two/vol"), box.path("G/othvol"));
    Command command = test_support::flatcmds_command(box, {"F"});
    // Both settings go, since either would supply what the program has to work out here: the root
    // from one, the default volume and subvolume from the other.
    command.env.erase("GUARDIAN_ROOT");
    command.env.erase("GUARDIAN_DEFAULTS");
    command.cwd = box.path("G/othvol/sub");
    // Changing to a directory through a link leaves the process in the link's target,
    // `disks/two/vol/sub`, a path with no G in it. Only PWD still has the spelling `G/othvol/sub`.
    // A shell's `cd` would set it; no shell is involved here, so the test does it.
    command.env["PWD"] = command.cwd;

    const ChildResult r = test_support::run_program(command);

    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(out_lines(r.out), test_support::with_notice(cat({banner(), {"in F", "Read successful"}})));
    // Empty also means that the root was found: the run without one, tested above, explains itself
    // here.
    EXPECT_EQ(r.err, "");
}

} // namespace
