// --check of the built flatcmds: every fault of a tree on standard output,
// each where it is, once, in the order in which the listing meets lines,
// and the check going on past each kind of fault where the listing stops;
// over a table of trees, and over generated trees against the listing's
// own first line of place.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/flatcmds.h"
#include "support/listing.h"
#include "support/sandbox.h"

#include "run_case.h"

using e2e::Case;
using e2e::kWholeTree;
using test_support::cat;
using test_support::chain_files;
using test_support::ChildResult;
using test_support::kTryHelp;
using test_support::Lines;
using test_support::local;
using test_support::make_tree;
using test_support::place;
using test_support::said;
using test_support::Sandbox;
using test_support::Tree;

namespace {

const std::string kNoSuchFile = "error 11 (no such file or subvolume)";
const std::string kIllegalName = "error 13 (illegal name)";
const std::string kLineTooLong = "error 21 (line too long or illegal count)";
const std::string kReadFailed = "error 190 (other host failure such as an I/O error)";
const std::string kTooDeep = "more than 10 files chained";
// A line one byte longer than the listing reads.
const std::string kLongLine = std::string(124, 'y') + "\n";

std::string name(const std::string& file) { return "$SYSTEM.STARTUP." + file; }
std::string missing(const std::string& file) { return name(file) + ": " + kNoSuchFile; }
std::string calls_itself(const std::string& file) { return name(file) + " calls itself"; }

// MEM, a link to the process's own memory, which the host fails to read from
// its start (EIO): a file that opens and whose first line cannot be read.
const std::string kMemory = "/proc/self/mem";

Case check(const std::string& name, const Tree& tree, const std::string& top, const Lines& out, bool memory = false) {
    return {.name = name,
            .tree = tree,
            .args = {"--check", top},
            .out = out,
            .status = out.empty() ? 0 : 1,
            .links = memory ? Tree{{local("MEM"), kMemory}} : Tree{}};
}

Tree with(Tree tree, const Tree& more) {
    tree.insert(tree.end(), more.begin(), more.end());
    return tree;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    all.push_back(check("SoundTree", kWholeTree, "A", {}));

    // Each kind of fault, in the outermost file and in a nested one, and
    // after it the check going on: a missing file's line after it, in the
    // file that obeys the nested one.
    const auto nested = [](const std::string& b) {
        return Tree{{local("A"), "a1\nobey b\nO AFTER\n"}, {local("B"), b}};
    };
    all.push_back(check("MissingAtTop", {{local("A"), "O MISSING\nO AFTER\n"}}, "A",
                        {place("A", 1) + missing("MISSING"), place("A", 2) + missing("AFTER")}));
    all.push_back(check(
        "MissingNested", nested("b1\nO MISSING\nO AFTER\n"), "A",
        {place("B", 2) + missing("MISSING"), place("B", 3) + missing("AFTER"), place("A", 3) + missing("AFTER")}));
    all.push_back(check("IllegalNameAtTop", {{local("A"), "O sub/file\nO AFTER\n"}}, "A",
                        {place("A", 1) + "sub/file: " + kIllegalName, place("A", 2) + missing("AFTER")}));
    all.push_back(check("IllegalNameNested", nested("O a.b.c.d.e\n"), "A",
                        {place("B", 1) + "a.b.c.d.e: " + kIllegalName, place("A", 3) + missing("AFTER")}));
    all.push_back(check("LoopDirectAtTop", {{local("A"), "a1\nO A\nO AFTER\n"}}, "A",
                        {place("A", 2) + calls_itself("A"), place("A", 3) + missing("AFTER")}));
    all.push_back(check("LoopDirectNested", nested("O \\prod.$system.startup.b\n"), "A",
                        {place("B", 1) + calls_itself("B"), place("A", 3) + missing("AFTER")}));
    all.push_back(check("LoopThroughAnotherAtTop", {{local("A"), "O B\nO AFTER\n"}, {local("B"), "b1\nobey a\n"}}, "A",
                        {place("B", 2) + calls_itself("A"), place("A", 2) + missing("AFTER")}));
    all.push_back(check("LoopThroughAnotherNested", with(nested("O C\n"), {{local("C"), "O B\nc2\n"}}), "A",
                        {place("C", 1) + calls_itself("B"), place("A", 3) + missing("AFTER")}));
    // F1 ... F10 are ten files open at once; F10 obeys three more, the
    // depth tested before the loop and the name.
    all.push_back(check("EleventhFile", chain_files(10, "obey F11\nO F1\nO AFTER\n"), "F1",
                        {place("F10", 2) + kTooDeep, place("F10", 3) + kTooDeep, place("F10", 4) + kTooDeep}));
    all.push_back(check("LineTooLongAtTop", {{local("A"), "a1\n" + kLongLine + "O MISSING\n"}}, "A",
                        {place("A", 2) + name("A") + ": " + kLineTooLong}));
    all.push_back(check("LineTooLongNested", nested("b1\n" + kLongLine + "O MISSING\n"), "A",
                        {place("B", 2) + name("B") + ": " + kLineTooLong, place("A", 3) + missing("AFTER")}));
    all.push_back(check("ReadErrorAtTop", {}, "MEM", {place("MEM", 1) + name("MEM") + ": " + kReadFailed}, true));
    all.push_back(check("ReadErrorNested", nested("O MEM\nO AFTER\n"), "A",
                        {place("MEM", 1) + name("MEM") + ": " + kReadFailed, place("B", 2) + missing("AFTER"),
                         place("A", 3) + missing("AFTER")},
                        true));
    all.push_back(check("OutermostMissing", kWholeTree, "nosuch", {"flatcmds: " + missing("NOSUCH")}));
    all.push_back(check("OutermostUnresolvable", kWholeTree, "a.b.c.d.e", {"flatcmds: A.B.C.D.E: " + kIllegalName}));
    all.push_back(check("OutermostEmpty", kWholeTree, ",", {"flatcmds: (empty name): " + kIllegalName}));

    // Faults one after another in one file, in its order.
    all.push_back(check("SeveralFaultsInOneFile", {{local("A"), "O M1\nO A\na3\nO sub/x\n" + kLongLine + "O M2\n"}},
                        "A",
                        {place("A", 1) + missing("M1"), place("A", 2) + calls_itself("A"),
                         place("A", 4) + "sub/x: " + kIllegalName, place("A", 5) + name("A") + ": " + kLineTooLong}));
    // D is reached through B and through C: its fault is one place.
    all.push_back(check(
        "DiamondSharedFault",
        {{local("A"), "O B\nO C\n"}, {local("B"), "O D\n"}, {local("C"), "O D\n"}, {local("D"), "d1\nO MISSING\n"}},
        "A", {place("D", 2) + missing("MISSING")}));
    // L obeys itself, reached through B and through C: one place.
    all.push_back(
        check("LoopThroughTwoChains",
              {{local("A"), "O B\nO C\n"}, {local("B"), "O L\n"}, {local("C"), "O L\n"}, {local("L"), "O L\n"}}, "A",
              {place("L", 1) + calls_itself("L")}));
    // L obeys B: through B a loop at L, through C one at B, each once.
    all.push_back(check(
        "LoopMetOtherwiseThroughEachChain",
        {{local("A"), "O B\nO C\nO B\nO C\n"}, {local("B"), "O L\n"}, {local("C"), "O L\n"}, {local("L"), "O B\n"}},
        "A", {place("L", 1) + calls_itself("B"), place("B", 1) + calls_itself("L")}));
    // Through F1 the tenth file is F9; through F2, F10.
    all.push_back(check("DepthReachedFromTwoPlaces",
                        with(chain_files(10, "obey F11\n"), {{local("A"), "O F1\nO F2\nO F1\n"}}), "A",
                        {place("F9", 2) + kTooDeep, place("F10", 2) + kTooDeep}));
    // B is obeyed twice: its faults, and those below it, once.
    all.push_back(check(
        "FaultsBelowAFileObeyedTwice",
        {{local("A"), "O B\nO B\n"}, {local("B"), "O MISSING\nb2\nO C\nO B\n"}, {local("C"), "O GONE\n"}}, "A",
        {place("B", 1) + missing("MISSING"), place("C", 1) + missing("GONE"), place("B", 4) + calls_itself("B")}));

    // Standard error gets what it gets with --tree: here the host-file
    // line after a host path typed as the name.
    all.push_back({.name = "HostPathTyped",
                   .tree = {{local("A"), "a1\n"}},
                   .args = {"--check", local("A")},
                   .out = {"flatcmds: G/SYSTEM/STARTUP/A: " + kIllegalName},
                   .status = 1,
                   .err = said({local("A") + " is a host file; its name here is " + name("A")})});

    // One OBEY file name, as --tree takes it.
    const std::string refused = "flatcmds: --check takes one OBEY file name\n" + kTryHelp;
    for (const auto& [what, words] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"RunOptionList", {"/OUT", "LISTING/", "A"}},
             {"FileChain", {"A,FILECHAIN"}},
             {"FurtherWord", {"A", "B"}},
             {"Help", {"-help"}},
         }) {
        Case c{
            .name = what + "Refused", .tree = kWholeTree, .args = {"--check"}, .out = {}, .status = 2, .err = refused};
        c.args.insert(c.args.end(), words.begin(), words.end());
        all.push_back(c);
    }
    all.push_back({.name = "NoName",
                   .tree = kWholeTree,
                   .args = {"--check", " "},
                   .out = {},
                   .status = 2,
                   .err = said({"OBEY file name missing"}) + kTryHelp});
    return all;
}

class Check : public testing::TestWithParam<Case> {};

TEST_P(Check, ShowsEveryFaultOnceWhereItIs) { e2e::expect_run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Trees, Check, testing::ValuesIn(cases()), e2e::case_name);

// Vim's quickfix, with its default error format, reads the lines of
// --check: an entry for each fault, at its file and line.
TEST(CheckInVim, TheQuickfixListLandsOnEachFault) {
    const std::optional<std::string> vim = test_support::find_in_path("vim");
    if (!vim) GTEST_SKIP() << "vim is not installed: the quickfix list is not tried";
    Sandbox box;
    make_tree(box, {{local("A"), "O B\nO C\nO D\n"},
                    {local("B"), "b1\n" + std::string(130, 'x') + "\n"},
                    {local("C"), "c1\nO MISSING\n"},
                    {local("D"), "d1\nd2\nO A\n"}});
    const ChildResult checked = test_support::run_program(test_support::flatcmds_command(box, {"--check", "A"}));
    ASSERT_EQ(checked.status, 1);
    box.write("faults", checked.out);
    const ChildResult r = test_support::run_vim_quickfix(box, *vim, "faults");

    ASSERT_EQ(r.status, 0) << "vim has no quickfix (Debian's vim-tiny): install vim\n" << r.out << r.err;
    EXPECT_EQ(test_support::split_lines(box.read("qf")),
              (Lines{local("B") + "|2|1| " + name("B") + ": " + kLineTooLong,
                     local("C") + "|2|1| " + missing("MISSING"), local("D") + "|3|1| " + calls_itself("A")}))
        << checked.out;
}

// A seeded tree of a few files in two subvolumes whose lines are ordinary,
// OBEY commands of files of the tree (loops and depth among them), of
// missing ones and of illegal names, and now and then one too long.
Tree generated_tree(std::mt19937& rng) {
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int files = 2 + pick(12);
    const auto file = [](int i) { return (i % 3 == 0 ? "$DATA.CMDS.F" : "F") + std::to_string(i); };
    Tree tree;
    for (int i = 0; i < files; ++i) {
        std::string text;
        for (int lines = pick(6); lines > 0; --lines) {
            const int kind = pick(100);
            if (kind < 45)
                text += "O " + file(pick(files)) + "\n";
            else if (kind < 52)
                text += "obey NONE" + std::to_string(pick(3)) + "\n";
            else if (kind < 55)
                text += "O bad/name\n";
            else if (kind < 57)
                text += kLongLine;
            else
                text += "line " + std::to_string(kind) + "\n";
        }
        const std::string path = i % 3 == 0 ? "G/data/cmds/f" + std::to_string(i) : local("F" + std::to_string(i));
        tree.emplace_back(path, text);
    }
    return tree;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Over generated trees: the first line of --check is the listing's first
// line of place on standard error, and --check writes nothing exactly where
// the listing exits 0.
TEST(CheckAgainstTheListing, ItsFirstLineIsTheListingsFirstLineOfPlace) {
    constexpr int kTrees = 300;
    std::mt19937 rng(30);
    int faulty = 0;
    for (int n = 0; n < kTrees; ++n) {
        SCOPED_TRACE("tree " + std::to_string(n));
        Sandbox box;
        const Tree tree = generated_tree(rng);
        make_tree(box, tree);

        const ChildResult listing = test_support::run_program(test_support::flatcmds_command(box, {"F1"}));
        const ChildResult checked = test_support::run_program(test_support::flatcmds_command(box, {"--check", "F1"}));

        ASSERT_EQ(checked.status, listing.status);
        ASSERT_EQ(checked.out.empty(), listing.status == 0) << checked.out;
        ASSERT_EQ(first_line(checked.out), first_line(listing.err));
        EXPECT_EQ(checked.err, "");
        faulty += listing.status != 0 ? 1 : 0;
    }
    // Both kinds of tree are met.
    EXPECT_GT(faulty, kTrees / 4);
    EXPECT_LT(faulty, kTrees * 3 / 4);
}

} // namespace
