// The README's make and Ninja rules, as the README writes them and with the
// listing named by an absolute path and through a linked directory, run by
// the real tools over a copy of the example tree: nothing runs when nothing
// changed, the listing runs again after a nested file is touched, a removed
// command file makes it run again and fail with no listing left behind, and
// the file put back makes it succeed. Times are set, never waited for: the
// tree an hour old, a touched file later than the listing, which is set back
// to half an hour so that the next listing is newer than both; "nothing
// runs" is the tool's own judgement.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/flatcmds.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;
using test_support::ChildResult;
using test_support::Command;
using test_support::Sandbox;

namespace {

// The first block of code in `language` of the README's section `heading`,
// as it stands.
std::string readme_block(const std::string& heading, const std::string& language) {
    std::ifstream readme(FLATCMDS_README);
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    const size_t section = all.find("\n" + heading + "\n");
    const std::string fence = "\n```" + language + "\n";
    const size_t start = section == std::string::npos ? section : all.find(fence, section);
    if (start == std::string::npos) return "";
    const size_t from = start + fence.size();
    return all.substr(from, all.find("\n```\n", from) + 1 - from);
}

const std::string kSection = "### Listing again when a file changes";

// A sandbox that holds a copy of the example tree, by default where the
// README's rule finds it from the repository's root; flatcmds on PATH; the
// listing's directories and a link to one.
class BuildRule : public testing::Test {
protected:
    explicit BuildRule(std::string tree = "examples")
        : tree_(std::move(tree)), nested_(tree_ + "/G/data/tcpip/routes") {}

    void SetUp() override {
        fs::create_directories(box.path(tree_));
        fs::copy(FLATCMDS_EXAMPLES, box.path(tree_), fs::copy_options::recursive);
        fs::create_directories(box.path("bin"));
        fs::create_directories(box.path("out"));
        fs::create_directories(box.path("real"));
        fs::create_symlink("real", box.path("outlink"));
        fs::create_symlink(test_support::flatcmds_bin(), box.path("bin/flatcmds"));
        // The tree an hour older than any listing made here.
        ASSERT_EQ(
            run({"/usr/bin/find", box.path(tree_), "-type", "f", "-exec", "/usr/bin/touch", "-d", "-1 hour", "{}", "+"})
                .status,
            0);
    }

    ChildResult run(const std::vector<std::string>& argv) const {
        Command command = test_support::flatcmds_command(box, {});
        command.argv = argv;
        command.env["PATH"] = box.path("bin") + ":/usr/bin:/bin";
        return test_support::run_program(command);
    }

    int touch(const std::string& path, const std::string& when) const {
        return run({"/usr/bin/touch", "-d", when, path}).status;
    }

    // A nested file changed after the listing was made.
    void touch_nested() const {
        ASSERT_EQ(touch(box.path(listing_), "-30 minutes"), 0);
        ASSERT_EQ(touch(box.path(nested_), "-10 minutes"), 0);
    }

    bool listed_whole() const { return box.read(listing_).ends_with("\nRead successful\n"); }

    const std::string tree_;
    const std::string nested_;            // three OBEY commands deep
    std::string listing_ = "listing.txt"; // where the listing lands, below the sandbox
    Sandbox box;
};

// The listing named as a rule names it: as the README writes it, by an
// absolute path, through a linked directory; and where it lands.
struct OutputName {
    std::string what;
    std::string make_name;
    std::string lands; // below the sandbox
};

void PrintTo(const OutputName& name, std::ostream* os) { *os << name.what; }

const OutputName kOutputNames[] = {
    {"AsWritten", "listing.txt", "listing.txt"},
    {"Absolute", "$(CURDIR)/out/listing.txt", "out/listing.txt"},
    {"ThroughALinkedDirectory", "outlink/listing.txt", "real/listing.txt"},
};

class BuildRuleNamed : public BuildRule, public testing::WithParamInterface<OutputName> {
protected:
    void SetUp() override {
        BuildRule::SetUp();
        listing_ = GetParam().lands;
    }

    // The README's rule with its target renamed, after `before` (the word
    // that ends the line's start: "\n" for make, "build " for Ninja).
    std::string renamed(std::string rule, const std::string& before, const std::string& name) const {
        const std::string target = before + "listing.txt:";
        const size_t at = rule.find(target);
        if (at != std::string::npos) rule.replace(at, target.size(), before + name + ":");
        return rule;
    }
};

TEST_P(BuildRuleNamed, MakeListsAgainWhenAFileItReadChangesOrGoesAway) {
    const std::optional<std::string> make = test_support::find_in_path("make");
    if (!make) GTEST_SKIP() << "make is not installed";
    const std::string rule = renamed("\n" + readme_block(kSection, "make"), "\n", GetParam().make_name);
    ASSERT_NE(rule.find("--output $@"), std::string::npos) << rule;
    ASSERT_EQ(rule.find(".DELETE_ON_ERROR"), std::string::npos) << rule;
    box.write("Makefile", rule);
    const std::vector<std::string> build = {*make, "--no-print-directory"};
    const std::vector<std::string> up_to_date = {*make, "--no-print-directory", "-q"};
    const std::string routes = box.read(nested_);

    ChildResult r = run(build);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(listed_whole());
    EXPECT_EQ(run(up_to_date).status, 0) << "nothing changed, yet the listing would run";

    touch_nested();
    EXPECT_EQ(run(up_to_date).status, 1) << "a nested file touched, yet the listing would not run";
    r = run(build);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("flatcmds --output"), std::string::npos) << r.out;
    EXPECT_EQ(run(up_to_date).status, 0);

    fs::remove(box.path(nested_));
    r = run(build);
    EXPECT_NE(r.status, 0) << "the listing ran whole without a file it reads";
    EXPECT_NE(r.out.find("flatcmds --output"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("$DATA.TCPIP.ROUTES: error 11"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(box.path(listing_))) << "a listing that stopped short left behind";

    box.write(nested_, routes);
    r = run(build);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(listed_whole());
    EXPECT_EQ(run(up_to_date).status, 0);

    // The depfile lost: the top file, the rule's own prerequisite, still
    // makes it run.
    fs::remove(box.path("listing.d"));
    ASSERT_EQ(touch(box.path(listing_), "-30 minutes"), 0);
    ASSERT_EQ(touch(box.path(tree_ + "/G/system/startup/strtcold"), "-10 minutes"), 0);
    EXPECT_EQ(run(up_to_date).status, 1) << "the depfile lost, the top file touched, yet the listing would not run";
}

TEST_P(BuildRuleNamed, NinjaListsAgainWhenAFileItReadChangesOrGoesAway) {
    const std::optional<std::string> ninja = test_support::find_in_path("ninja");
    if (!ninja) GTEST_SKIP() << "ninja is not installed";
    std::string name = GetParam().make_name;
    if (name.starts_with("$(CURDIR)/")) name.replace(0, 9, box.root());
    const std::string rule = renamed(readme_block(kSection, "ninja"), "build ", name);
    ASSERT_NE(rule.find("--output $out"), std::string::npos) << rule;
    ASSERT_EQ(rule.find("rm "), std::string::npos) << rule;
    box.write("build.ninja", rule);
    const std::vector<std::string> build = {*ninja};
    const std::string no_work = "ninja: no work to do.\n";
    const std::string routes = box.read(nested_);

    ChildResult r = run(build);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(listed_whole());
    EXPECT_EQ(run(build).out, no_work) << "nothing changed, yet the listing ran";

    touch_nested();
    r = run(build);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[1/1]"), std::string::npos)
        << "a nested file touched, yet the listing did not run: " << r.out;
    EXPECT_EQ(run(build).out, no_work);

    fs::remove(box.path(nested_));
    r = run(build);
    EXPECT_NE(r.status, 0) << "the listing ran whole without a file it reads";
    EXPECT_NE(r.out.find("FAILED: " + name), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("$DATA.TCPIP.ROUTES: error 11"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(box.path(listing_))) << "a listing that stopped short left behind";

    box.write(nested_, routes);
    r = run(build);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(listed_whole());
    EXPECT_EQ(run(build).out, no_work);
}

INSTANTIATE_TEST_SUITE_P(Names, BuildRuleNamed, testing::ValuesIn(kOutputNames),
                         [](const testing::TestParamInfo<OutputName>& test) { return test.param.what; });

} // namespace

namespace {

// A root whose name holds every byte that the depfile escapes, and some
// that it keeps, as it stands.
const std::string kEscapedRoot = "r o#o:t$s,@~+\xc3\xa9";

class BuildRuleOverEscapedPaths : public BuildRule {
protected:
    BuildRuleOverEscapedPaths() : BuildRule(kEscapedRoot) {}
};

// The same command in a make rule and a Ninja rule; $$ is $ in both.
const std::string kCommand =
    "GUARDIAN_ROOT='r o#o:t$$s,@~+\xc3\xa9' GUARDIAN_NODE='\\DEMO' GUARDIAN_DEFAULTS='$$SYSTEM.STARTUP' "
    "flatcmds --depfile listing.d STRTCOLD > listing.txt";

// make reads each path back as the file it names: a misread one would be a
// missing file with an empty rule, which is never up to date.
TEST_F(BuildRuleOverEscapedPaths, MakeReadsEachPathBack) {
    const std::optional<std::string> make = test_support::find_in_path("make");
    if (!make) GTEST_SKIP() << "make is not installed";
    box.write("Makefile", "listing.txt:\n\t" + kCommand + "\n-include listing.d\n");
    const std::vector<std::string> up_to_date = {*make, "--no-print-directory", "-q"};

    const ChildResult r = run({*make});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(listed_whole());
    ASSERT_NE(box.read("listing.d").find("r\\ o\\#o\\:t$$s,@~+\xc3\xa9/G/"), std::string::npos);
    EXPECT_EQ(run(up_to_date).status, 0) << box.read("listing.d");
    touch_nested();
    EXPECT_EQ(run(up_to_date).status, 1) << box.read("listing.d");
}

// Ninja keeps the paths that it read from the depfile in its log, as they
// stand.
TEST_F(BuildRuleOverEscapedPaths, NinjaReadsEachPathBack) {
    const std::optional<std::string> ninja = test_support::find_in_path("ninja");
    if (!ninja) GTEST_SKIP() << "ninja is not installed";
    box.write("build.ninja", "rule listing\n  command = " + kCommand +
                                 "\n  depfile = listing.d\n  deps = gcc\nbuild listing.txt: listing\n");

    const ChildResult r = run({*ninja});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(listed_whole());
    const ChildResult deps = run({*ninja, "-t", "deps"});
    EXPECT_NE(deps.out.find("\n    " + nested_ + "\n"), std::string::npos) << deps.out;
    EXPECT_EQ(run({*ninja}).out, "ninja: no work to do.\n");
    touch_nested();
    EXPECT_NE(run({*ninja}).out.find("[1/1]"), std::string::npos);
}

} // namespace

namespace {

// A root named ~, which make would read as the home directory (and also
// after ./): its paths stand in the depfile absolute.
class BuildRuleUnderTilde : public BuildRule {
protected:
    BuildRuleUnderTilde() : BuildRule("~") {}

    std::string command() const {
        return "GUARDIAN_ROOT='~' GUARDIAN_NODE='\\DEMO' GUARDIAN_DEFAULTS='$$SYSTEM.STARTUP' "
               "flatcmds --output listing.txt --depfile listing.d STRTCOLD";
    }
};

TEST_F(BuildRuleUnderTilde, MakeReadsEachPathBack) {
    const std::optional<std::string> make = test_support::find_in_path("make");
    if (!make) GTEST_SKIP() << "make is not installed";
    box.write("Makefile", "listing.txt:\n\t" + command() + "\n-include listing.d\n");

    const ChildResult r = run({*make});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(listed_whole());
    const std::string routes = fs::canonical(box.root()).string() + "/" + nested_;
    const ChildResult database = run({*make, "-pq"});
    EXPECT_NE(database.out.find("\n" + routes + ":\n"), std::string::npos) << box.read("listing.d");
    EXPECT_EQ(database.status, 0) << box.read("listing.d");
    touch_nested();
    EXPECT_EQ(run({*make, "-q"}).status, 1) << box.read("listing.d");
}

TEST_F(BuildRuleUnderTilde, NinjaReadsEachPathBack) {
    const std::optional<std::string> ninja = test_support::find_in_path("ninja");
    if (!ninja) GTEST_SKIP() << "ninja is not installed";
    box.write("build.ninja", "rule listing\n  command = " + command() +
                                 "\n  depfile = listing.d\n  deps = gcc\nbuild listing.txt: listing\n");

    const ChildResult r = run({*ninja});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(listed_whole());
    const ChildResult deps = run({*ninja, "-t", "deps"});
    EXPECT_NE(deps.out.find("\n    " + fs::canonical(box.root()).string() + "/" + nested_ + "\n"), std::string::npos)
        << deps.out;
    EXPECT_EQ(run({*ninja}).out, "ninja: no work to do.\n");
    touch_nested();
    EXPECT_NE(run({*ninja}).out.find("[1/1]"), std::string::npos);
}

} // namespace
