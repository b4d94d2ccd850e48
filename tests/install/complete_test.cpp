// flatcmds --complete WORD, run as the shell's completion runs it, over a small
// tree: the names each form of word completes to, what the host's names and
// kinds make of them, and that it stays quiet and creates nothing. Then the
// bash completion as a user meets it: bash's readline on a pseudo-terminal,
// keys typed and Tab, bash-completion's loader finding the script where it
// is installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/flatcmds.h"
#include "support/listing.h"
#include "support/sandbox.h"
#include "support/terminal.h"

namespace fs = std::filesystem;
using test_support::Lines;
using test_support::Sandbox;

namespace {

struct Row {
    std::string word;
    Lines names;
};

void PrintTo(const Row& row, std::ostream* os) { *os << "word [" << row.word << "]"; }

class CompleteTest : public ::testing::Test {
protected:
    // Node \PROD with defaults $SYSTEM.STARTUP, and node \EAST.
    void SetUp() override {
        for (const char* file : {"strtcold", "NetCold", "toolongname", "9lives", "has-dash", "sub.x", "Dup"})
            box.write("G/system/startup/" + std::string(file), "x\n");
        box.mkdir("G/system/startup/subdir");
        box.mkdir("G/system/startup/dup"); // the spelling that the lookup takes
        fs::create_symlink("strtcold", box.path("G/system/startup/link"));
        fs::create_symlink("nowhere", box.path("G/system/startup/dangling"));
        fs::create_symlink("subdir", box.path("G/system/startup/dirlink"));
        box.mkdir("G/system/Tools");
        box.mkdir("G/system/longsubvol9");
        box.write("G/system/plain", "x\n"); // a file where subvolumes are
        box.write("G/data/tcpip/routes", "x\n");
        fs::create_symlink("data", box.path("G/dlink"));
        box.mkdir("G/toolong");
        box.write("E/east/G/system/startup/eastfile", "x\n");
        box.mkdir("E/1bad");
        box.mkdir("E/westnode1"); // too long for a node
    }

    test_support::ChildResult complete(const std::vector<std::string>& words,
                                       std::map<std::string, std::string> env = {}) const {
        std::vector<std::string> args = {"--complete"};
        args.insert(args.end(), words.begin(), words.end());
        test_support::Command command = test_support::flatcmds_command(box, args);
        if (!env.empty()) command.env = env;
        return test_support::run_program(command);
    }

    // Every path below the root, to show that nothing was made.
    std::set<std::string> tree() const {
        std::set<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(box.root())) paths.insert(entry.path());
        return paths;
    }

    Sandbox box;
};

TEST_F(CompleteTest, EachFormOfWordCompletesToTheWholeNamesAsTheLookupFindsThem) {
    const std::vector<Row> rows = {
        // Files of the default subvolume: legal names only, upper case;
        // a symbolic link as what it points to.
        {"", {"LINK", "NETCOLD", "STRTCOLD"}},
        {"n", {"NETCOLD"}},
        {"StRt", {"STRTCOLD"}},
        {"strtcold", {"STRTCOLD"}},
        // Volumes, subvolumes, files.
        {"$", {"$DATA.", "$DLINK.", "$SYSTEM."}},
        {"$sy", {"$SYSTEM."}},
        {"$system.", {"$SYSTEM.STARTUP.", "$SYSTEM.TOOLS."}},
        {"$SYSTEM.T", {"$SYSTEM.TOOLS."}},
        {"$system.startup.n", {"$SYSTEM.STARTUP.NETCOLD"}},
        {"$dlink.tcpip.", {"$DLINK.TCPIP.ROUTES"}},
        // A subvolume of the default volume.
        {"startup.s", {"STARTUP.STRTCOLD"}},
        {"tcpip.", {}},
        // Nodes, and the same forms after a node.
        {"\\", {"\\EAST.", "\\PROD."}},
        {"\\e", {"\\EAST."}},
        {"\\east.$", {"\\EAST.$SYSTEM."}},
        {"\\EAST.$SYSTEM.STARTUP.", {"\\EAST.$SYSTEM.STARTUP.EASTFILE"}},
        {"\\east.", {"\\EAST.EASTFILE"}},
        {"\\prod.startup.str", {"\\PROD.STARTUP.STRTCOLD"}},
        // Words that complete to nothing.
        {"zzz", {}},
        {"dup", {}},
        {"$nope.", {}},
        {"$system.startup.strtcold.", {}},
        {"$system.startup.strtcold.x", {}},
        {"system.startup.strtcold", {}},
        {"$s.#", {}},
        {"\\west.", {}},
        {"\\west", {}},
        {"$1x.", {}},
        {"$system.bad-sub.", {}},
        {"*", {}},
    };
    const std::set<std::string> before = tree();
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row));
        const test_support::ChildResult r = complete({row.word});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(test_support::split_lines(r.out), row.names);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(tree(), before);
}

TEST_F(CompleteTest, ALeftOutWordIsAnEmptyOne) {
    const test_support::ChildResult r = complete({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(test_support::split_lines(r.out), (Lines{"LINK", "NETCOLD", "STRTCOLD"}));
}

TEST_F(CompleteTest, ASecondWordIsAUsageErrorOnOneLineOfStandardError) {
    const test_support::ChildResult r = complete({"str", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test_support::split_lines(r.err).size(), 1u) << r.err;
}

TEST_F(CompleteTest, AMalformedSettingPrintsNothing) {
    std::map<std::string, std::string> env = box.env();
    env["GUARDIAN_DEFAULTS"] = "$SYSTEM";
    const test_support::ChildResult r = complete({"str"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// Without GUARDIAN_ROOT and with no G directory upward, the lookup of a name
// says so on standard error; completion does not.
TEST_F(CompleteTest, NoGDirectoryFoundIsNotReported) {
    const fs::path outside = fs::temp_directory_path() / ("flatcmds-complete-" + std::to_string(getpid()));
    for (fs::path p = outside; p != p.root_path(); p = p.parent_path())
        if (fs::is_directory(p.parent_path() / "G")) GTEST_SKIP() << "a G directory above " << outside;
    fs::create_directories(outside);
    test_support::Command command = test_support::flatcmds_command(box, {"--complete", "$system.system."});
    command.env.erase("GUARDIAN_ROOT");
    command.cwd = outside.string();
    const test_support::ChildResult r = test_support::run_program(command);
    fs::remove_all(outside);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// A completion that cannot be written fails as --version does; a word with
// nothing to write has nothing to fail.
TEST_F(CompleteTest, AFailedWriteExitsWithStatusOne) {
    const struct {
        const char* word;
        int status;
    } rows[] = {{"str", 1}, {"zzz", 0}};
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    for (const auto& row : rows) {
        const test_support::ChildResult r = test_support::run_program(
            test_support::flatcmds_command(box, {"--complete", row.word}), {.stdout_fd = full});
        EXPECT_EQ(r.status, row.status) << row.word;
        EXPECT_EQ(r.err, "") << row.word;
    }
    close(full);
}

// bash-completion's loader, as Debian's bash-completion package installs it.
const char* const kBashCompletion = "/usr/share/bash-completion/bash_completion";

// An interactive bash on a pseudo-terminal, its completion of flatcmds found
// by bash-completion's loader under the prefix <root>/prefix, where the
// install puts it (share/bash-completion/completions/flatcmds), and the
// program there on PATH. Each line is typed, Tab and all, then read back
// from readline's own buffer by a key bound to print it.
class BashOnATerminal {
public:
    explicit BashOnATerminal(const Sandbox& box) {
        const std::string prefix = box.path("prefix");
        fs::create_directories(prefix + "/bin");
        fs::create_symlink(fs::absolute(test_support::flatcmds_bin()), prefix + "/bin/flatcmds");
        fs::create_directories(prefix + "/share/bash-completion/completions");
        fs::copy_file(FLATCMDS_COMPLETION, prefix + "/share/bash-completion/completions/flatcmds");
        box.mkdir("home");
        box.write("inputrc", "set bell-style none\n");
        box.write("bashrc", std::string("source ") + kBashCompletion + "\n" +
                                "bind -x '\"\\C-x\\C-l\": printf \"<line>%s</line>\\n\" \"$READLINE_LINE\"'\n"
                                "PS1='<prompt>'\n");
        std::map<std::string, std::string> env = box.env();
        env.insert({{"HOME", box.path("home")},
                    {"PATH", prefix + "/bin:/usr/bin:/bin"},
                    {"TERM", "dumb"},
                    {"INPUTRC", box.path("inputrc")},
                    {"XDG_DATA_DIRS", prefix + "/share"},
                    {"BASH_COMPLETION_USER_DIR", box.path("home/none")},
                    {"BASH_COMPLETION_COMPAT_DIR", box.path("home/none")}});
        const std::string rc = box.path("bashrc");
        const std::string cwd = box.root();
        bash_ = std::make_unique<test_support::Child>(
            [env, rc, cwd] {
                // A session of its own with the terminal as its controlling
                // one, as a terminal emulator starts a shell.
                setsid();
                ioctl(STDOUT_FILENO, TIOCSCTTY, 0);
                dup2(STDOUT_FILENO, STDIN_FILENO);
                dup2(STDOUT_FILENO, STDERR_FILENO);
                close_range(3, ~0U, 0);
                if (chdir(cwd.c_str()) != 0) _exit(126);
                std::vector<std::string> strings = {"/bin/bash", "--noprofile", "--rcfile", rc, "-i"};
                for (const auto& [name, value] : env) strings.push_back(name + "=" + value);
                std::vector<char*> argv, envp;
                for (size_t i = 0; i < strings.size(); ++i) (i < 5 ? argv : envp).push_back(strings[i].data());
                argv.push_back(nullptr);
                envp.push_back(nullptr);
                execve(argv[0], argv.data(), envp.data());
                _exit(127);
            },
            test_support::ChildFiles{.stdout_fd = terminal_.slave()});
        terminal_.shown_until("<prompt>");
    }

    ~BashOnATerminal() {
        terminal_.type("\x15"
                       "exit\r");
        bash_->wait();
    }

    // The line that readline holds after `keys` are typed on an empty line.
    std::string line_after(const std::string& keys) {
        terminal_.type("\x15" + keys + "\x18\x0c");
        terminal_.shown_until("<line>");
        std::string line = terminal_.shown_until("</line>");
        line.resize(line.size() - std::string("</line>").size());
        return line;
    }

    // The exit status of the line that readline holds, run as Enter runs it.
    std::string status_of_the_line() {
        terminal_.type("\x05; echo \"<status:$?>\"\r");
        terminal_.shown_until("\n<status:");
        std::string status = terminal_.shown_until(">");
        status.pop_back();
        terminal_.shown_until("<prompt>");
        return status;
    }

private:
    test_support::Terminal terminal_;
    std::unique_ptr<test_support::Child> bash_;
};

TEST(BashCompletionOnATerminal, TypedLinesAreCompletedToLinesThatFlatcmdsTakes) {
    ASSERT_TRUE(fs::exists(kBashCompletion)) << "install bash-completion: its loader is what this test drives";
    Sandbox box;
    box.write("G/system/startup/strtcold", "COMMENT cold\n");
    box.write("G/system/startup/strtnet", "COMMENT net\n");
    box.write("G/system/startup/list1", "");
    box.write("mylisting.txt", "");
    BashOnATerminal bash(box);
    const struct {
        std::string keys;
        std::string line;
    } rows[] = {
        // The OUT name ends the run-option list: quoted, and unquoted.
        {"flatcmds '/OUT $system.startup.li\t", "flatcmds '/OUT $SYSTEM.STARTUP.LIST1/' "},
        {"flatcmds /OUT $system.startup.li\t", "flatcmds /OUT \\$SYSTEM.STARTUP.LIST1/ "},
        {"flatcmds '/OUT $system.startup.li\tstrtc\t", "flatcmds '/OUT $SYSTEM.STARTUP.LIST1/' STRTCOLD "},
        // Readline closes the quote after a subvolume too; the word goes on.
        {"flatcmds '/OUT $system.sta\t", "flatcmds '/OUT $SYSTEM.STARTUP.'"},
        {"flatcmds '/OUT $system.sta\tli\t", "flatcmds '/OUT $SYSTEM.STARTUP.LIST1/' "},
        // Nothing after a host option that takes nothing.
        {"flatcmds --help \t\t", "flatcmds --help "},
        {"flatcmds --version \t\t", "flatcmds --version "},
        {"flatcmds --help f\t", "flatcmds --help f"},
        {"flatcmds --version str\t", "flatcmds --version str"},
        // --output with its file name, then a listing's words.
        {"flatcmds --out\t", "flatcmds --output "},
        {"flatcmds --output myl\t", "flatcmds --output mylisting.txt "},
        {"flatcmds --output mylisting.txt --d\t", "flatcmds --output mylisting.txt --depfile "},
        {"flatcmds --output mylisting.txt strtc\t", "flatcmds --output mylisting.txt STRTCOLD "},
        {"flatcmds --output mylisting.txt strtcold f\t", "flatcmds --output mylisting.txt strtcold FILECHAIN "},
        {"flatcmds $sy\t", "flatcmds \\$SYSTEM."},
    };
    for (const auto& row : rows) EXPECT_EQ(bash.line_after(row.keys), row.line) << row.keys;

    // A completed line runs: the listing goes into the OUT file named.
    EXPECT_EQ(bash.line_after("flatcmds '/OUT $system.startup.li\tstrtc\t"),
              "flatcmds '/OUT $SYSTEM.STARTUP.LIST1/' STRTCOLD ");
    EXPECT_EQ(bash.status_of_the_line(), "0");
    EXPECT_NE(box.read("G/system/startup/list1").find("COMMENT cold\nRead successful\n"), std::string::npos);
}

} // namespace
