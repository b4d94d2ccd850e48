// The depfile's text: the target and each prerequisite escaped as make and
// Ninja read them back, or the file left unwritten, with the line that says
// why, for a path that one of them would misread.
#include "reports/depfile.h"

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace {

// FILE written by write_depfile in a child: its status (0 written), what it
// said and FILE's text.
struct Written {
    int status;
    std::string err;
    std::string text;
};

Written written(const test_support::Sandbox& box, const std::string& target, const std::vector<std::string>& paths) {
    const std::string file = box.path("listing.d");
    const test_support::ChildResult r = test_support::run_in_child([&] {
        if (!reports::write_depfile(file, target, paths)) _exit(1);
    });
    return {r.status, r.err, box.read("listing.d")};
}

TEST(DepfileText, EscapesWhatMakeReadsBack) {
    struct Case {
        std::string path;
        std::string escaped;
    };
    const Case cases[] = {
        {"G/system/startup/a", "G/system/startup/a"},
        {"/abs/Path9", "/abs/Path9"},
        {"a b", "a\\ b"},
        {"a#b", "a\\#b"},
        {"a:b", "a\\:b"},
        {"a$b", "a$$b"},
        {"a$$ #:", "a$$$$\\ \\#\\:"},
        {"kept._-+,@~/x", "kept._-+,@~/x"},
        {"\xc3\xa9\x80\xff", "\xc3\xa9\x80\xff"},
    };
    const test_support::Sandbox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Written w = written(box, "out", {c.path});
        EXPECT_EQ(w.status, 0);
        EXPECT_EQ(w.err, "");
        EXPECT_EQ(w.text, "out: \\\n " + c.escaped + "\n" + c.escaped + ":\n");
        const Written target = written(box, c.path, {});
        EXPECT_EQ(target.text, c.escaped + ":\n");
    }
}

// A leading ~, which make would expand, is made absolute from the current
// directory.
TEST(DepfileText, MakesAPathOfATildeAbsolute) {
    const test_support::Sandbox box;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string absolute = std::string(cwd) + "/~user/a";
    EXPECT_EQ(written(box, "out", {"~user/a", "a/~b"}).text,
              "out: \\\n " + absolute + " \\\n a/~b\n" + absolute + ":\na/~b:\n");
}

// A byte that no escape lets both make and Ninja read back: FILE left as it
// was, and the path named, the target judged first.
TEST(DepfileText, RefusesAPathThatNoEscapeSaves) {
    const test_support::Sandbox box;
    const std::string shown = box.path("listing.d");
    for (const char byte : std::string("\n\t\x01\x7f;=\"'\\%*?[]()&|!<>`{}^")) {
        const std::string path = std::string("a") + byte + "b";
        SCOPED_TRACE(testing::PrintToString(path));
        box.write("listing.d", "old\n");
        const Written w = written(box, "out", {"fine", path});
        EXPECT_EQ(w.status, 1);
        EXPECT_EQ(w.text, "old\n");
        EXPECT_EQ(w.err.substr(0, w.err.find(" not written")), "flatcmds: " + shown);
        EXPECT_NE(w.err.find(" not written: a"), std::string::npos) << w.err;
        EXPECT_TRUE(w.err.ends_with("b cannot stand in a depfile\n")) << w.err;
    }
    box.write("listing.d", "old\n");
    const Written both = written(box, "t;1", {"p=2"});
    EXPECT_EQ(both.err, "flatcmds: " + shown + " not written: t;1 cannot stand in a depfile\n");
    EXPECT_EQ(both.text, "old\n");
}

// FILE that the listing read is never written over.
TEST(DepfileText, RefusesACommandFileOfTheListing) {
    const test_support::Sandbox box;
    box.write("listing.d", "a command file\n");
    const Written w = written(box, "out", {"fine", box.path("listing.d")});
    EXPECT_EQ(w.status, 1);
    EXPECT_EQ(w.err, "flatcmds: " + box.path("listing.d") + " not written: it is a command file of the listing\n");
    EXPECT_EQ(w.text, "a command file\n");
}

} // namespace
