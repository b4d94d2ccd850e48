// The end-to-end tests' case: a run of the built flatcmds over a small tree
// of command files, and what the user must see of it; the runner that
// checks it, and the tree that several tables list.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/listing.h"
#include "support/sandbox.h"

namespace e2e {

using test_support::Lines;
using test_support::Tree;

struct Case {
    std::string name;
    Tree tree; // below the root
    std::vector<std::string> args;
    Lines out; // every line of OUT, in order
    int status = 0;
    // None: nothing on stderr; a text of whole lines: that text; else one
    // line that holds this text.
    std::optional<std::string> err = std::nullopt;
    std::map<std::string, std::string> env = {}; // settings over the sandbox's
    std::string out_file = "";                   // OUT is this host file, and stdout stays empty
    bool tail = false;                           // `out` is the end of OUT only
    std::string input = "";                      // standard input; empty: /dev/null
    bool terminal = false;                       // standard output is a pseudo-terminal
    Tree links = {};                             // symbolic links below the root, each with what it leads to
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The name of a case's test.
inline std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// Ends an expected line whose rest is not fixed (the name that the chain
// reader reports for a name that cannot be resolved).
inline const std::string kAnyRest = "<any rest>";

// OUT as lines; a last line without its LF is marked so that it never
// matches.
Lines out_lines(const std::string& text);

// Runs the case in a sandbox of its own: its exit status, OUT (where the
// kNotice line stands for the banner's notice), standard error, and no
// file made or lost below the root but OUT.
void expect_run(const Case& c);

// A obeys B twice and C once, B obeys D; C lies on another volume.
inline const Tree kWholeTree = {
    {test_support::local("A"), "a1\nobey b\nO $data.cmds.c\nobey B\na2\n"},
    {test_support::local("B"), "b1\nobey d\n"},
    {"G/data/cmds/c", "c1\n"},
    {test_support::local("D"), "d1\n"},
};

} // namespace e2e
