/*
 * Checks how a run starts: the settings taken from the environment and the working directory, the
 * startup message built from a command line, and what reaches the program through INITIALIZER.
 * Cases that change directory or unset variables run in a child, which prints what it saw for the
 * parent to compare; the refusals of malformed settings call begin_run in the test's own process,
 * with the variables pinned again before each case. Message cases go through build, which copies
 * out the whole message for byte checks. Start cases go through start_as_main in a child and are
 * judged by exit status and output.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "names/names.h"
#include "names/settings.h"
#include "platform/guardian.h"
#include "platform/standard_error.h"
#include "platform/start.h"
#include "process/begin_run.h"
#include "process/startup_message.h"
#include "support/sandbox.h"

namespace {

// The layout behind the numbers below: 2 bytes of FF, two default fields of 8, then the IN and OUT
// names of 24 each. That puts OUT at byte 42 and the text at byte 66, and the text with its zero
// byte can run to the end at 596.
constexpr size_t kTextAt = kStartupTextAt;
constexpr size_t kOutAt = kStartupOutAt;

// Resolves symbolic links, so that an expected path matches what a run reports for its working
// directory. A path that cannot be resolved comes back unchanged.
std::string real_path(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

class SettingsTest : public ::testing::Test {
protected:
    // Configures with one variable changed; the others stay pinned.
    bool configure_with(const char* variable, const char* value, std::string* error) {
        // The pinned values are set again on each call, overwriting what is there; otherwise the
        // variable that the previous case spoiled would still be malformed and could be the one
        // refused.
        for (const auto& [k, v] : sandbox.env()) setenv(k.c_str(), v.c_str(), 1);
        setenv(variable, value, 1);
        return platform::begin_run(error);
    }
    test_support::Sandbox sandbox;
};

TEST_F(SettingsTest, MalformedSettingsAreRefusedWithOneLineNamingTheVariable) {
    // Values lie just past each limit: ABCDEFGH has eight characters where a node takes seven,
    // SYSTEMX seven where a volume takes six, STARTUP12 nine where a subvolume takes eight, and
    // L100 is one above 99. An empty value is malformed too, unlike an unset variable, which takes
    // its default. /dev/null exists but is no directory.
    const struct {
        const char* variable;
        const char* value;
    } cases[] = {
        {"GUARDIAN_ROOT", ""},
        {"GUARDIAN_ROOT", "/nonexistent/flatcmds-root"},
        {"GUARDIAN_ROOT", "/dev/null"},
        {"GUARDIAN_NODE", ""},
        {"GUARDIAN_NODE", "PROD"},
        {"GUARDIAN_NODE", "\\"},
        {"GUARDIAN_NODE", "\\1ABC"},
        {"GUARDIAN_NODE", "\\ABCDEFGH"},
        {"GUARDIAN_NODE", "\\A-B"},
        {"GUARDIAN_NODE", "\\PROD."},
        {"GUARDIAN_NODE", "\\\\PROD"},
        {"GUARDIAN_DEFAULTS", ""},
        {"GUARDIAN_DEFAULTS", "SYSTEM.STARTUP"},
        {"GUARDIAN_DEFAULTS", "$SYSTEM"},
        {"GUARDIAN_DEFAULTS", "$SYSTEM."},
        {"GUARDIAN_DEFAULTS", "$.STARTUP"},
        {"GUARDIAN_DEFAULTS", "$SYSTEMX.S"},
        {"GUARDIAN_DEFAULTS", "$S.STARTUP12"},
        {"GUARDIAN_DEFAULTS", "$S.1A"},
        {"GUARDIAN_DEFAULTS", "$S.A.B"},
        {"GUARDIAN_DEFAULTS", "\\PROD.$S.A"},
        {"GUARDIAN_OSVERSION", ""},
        {"GUARDIAN_OSVERSION", "l21"},
        {"GUARDIAN_OSVERSION", "L"},
        {"GUARDIAN_OSVERSION", "21"},
        {"GUARDIAN_OSVERSION", "L100"},
        {"GUARDIAN_OSVERSION", "L-1"},
        {"GUARDIAN_OSVERSION", "L2x"},
        {"GUARDIAN_OSVERSION", "LL1"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(configure_with(c.variable, c.value, &error)) << c.variable << "=" << c.value;
        EXPECT_NE(error.find(c.variable), std::string::npos) << error;
        // The refusal is shown to the user as a single line, so the message must carry no newline
        // of its own.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Each line gives the limits of what the variable takes, then its value,
// escaped: a path's backslash doubled, a name's kept.
TEST_F(SettingsTest, EachMalformedSettingHasItsOwnLine) {
    // The values with control characters show the escapes: in the root, the newline becomes \n,
    // the one backslash becomes two, and byte 7F becomes the octal \177. In the node name the tab
    // becomes \t while the leading backslash stays single, since it is part of how a node is
    // written.
    const struct {
        const char* variable;
        const char* value;
        const char* line;
    } cases[] = {
        {"GUARDIAN_ROOT", "/dev/null", "GUARDIAN_ROOT is not a directory: /dev/null"},
        {"GUARDIAN_ROOT", "/srv/c\nm\\d\x7f", "GUARDIAN_ROOT is not a directory: /srv/c\\nm\\\\d\\177"},
        {"GUARDIAN_NODE", "\\ABCDEFGH",
         "GUARDIAN_NODE is not \\ and 1 to 7 letters and digits, a letter first: \\ABCDEFGH"},
        {"GUARDIAN_NODE", "\\AB\tC", "GUARDIAN_NODE is not \\ and 1 to 7 letters and digits, a letter first: \\AB\\tC"},
        {"GUARDIAN_DEFAULTS", "$SYSTEMX.S",
         "GUARDIAN_DEFAULTS is not $VOL.SUBVOL (1 to 6 and 1 to 8 letters and digits, each a letter first): "
         "$SYSTEMX.S"},
        {"GUARDIAN_OSVERSION", "L100", "GUARDIAN_OSVERSION is not a capital letter and a number from 0 to 99: L100"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(configure_with(c.variable, c.value, &error)) << c.variable << "=" << c.value;
        // Compared whole, unlike the test above, so a change to the wording of a limit has to be
        // made here as well.
        EXPECT_EQ(error, c.line);
    }
}

TEST_F(SettingsTest, WellFormedSettingsAreTakenInEitherCase) {
    std::string error;
    ASSERT_TRUE(configure_with("GUARDIAN_NODE", "\\dev2", &error)) << error;
    // Settings keep names in capitals and without their marks: no backslash before the node, no $
    // before the volume. Code that builds a full name has to add them.
    EXPECT_EQ(platform::settings().node, "DEV2");
    ASSERT_TRUE(configure_with("GUARDIAN_DEFAULTS", "$data.Sub", &error)) << error;
    EXPECT_EQ(platform::settings().volume, "DATA");
    EXPECT_EQ(platform::settings().subvolume, "SUB");
    EXPECT_EQ(platform::settings().root, sandbox.root());
    // The high byte is the letter's ASCII code plus 10 and the low byte is the number: H is 72, so
    // H6 gives 82 and 6. L06 shows that a leading zero is taken, and A0 and Z99 are the two ends
    // of the range.
    const struct {
        const char* value;
        uint16_t code;
    } releases[] = {{"H6", (82 << 8) | 6}, {"L06", (86 << 8) | 6}, {"A0", (75 << 8) | 0}, {"Z99", (100 << 8) | 99}};
    for (const auto& r : releases) {
        ASSERT_TRUE(configure_with("GUARDIAN_OSVERSION", r.value, &error)) << error;
        EXPECT_EQ(TOSVERSION(), r.code) << r.value;
    }
}

// Begins a run in a child in `cwd` with `unset` removed from the pinned
// settings; the child prints root|volume|subvolume|node|release.
std::string defaults_in(const test_support::Sandbox& sandbox, const std::string& cwd,
                        const std::vector<const char*>& unset, const char* root = nullptr) {
    // A child is used because chdir and unsetenv change the whole process and would carry over
    // into later tests. The variables are pinned first, then the root is replaced, then `unset` is
    // applied, so a variable named there is gone whatever was set before. Status 3 means that the
    // directory could not be entered, 4 that begin_run refused.
    const test_support::ChildResult r = test_support::run_in_child([&] {
        for (const auto& [k, v] : sandbox.env()) setenv(k.c_str(), v.c_str(), 1);
        if (root != nullptr) setenv("GUARDIAN_ROOT", root, 1);
        for (const char* variable : unset) unsetenv(variable);
        if (chdir(cwd.c_str()) != 0) _exit(3);
        std::string error;
        if (!platform::begin_run(&error)) _exit(4);
        const platform::Settings& s = platform::settings();
        std::printf("%s|%s|%s|%s|%04x", s.root.c_str(), s.volume.c_str(), s.subvolume.c_str(), s.node.c_str(),
                    s.os_version);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

TEST_F(SettingsTest, DefaultsComeFromTheWorkingDirectory) {
    // With GUARDIAN_ROOT unset, the root is worked out from the working directory, so the expected
    // text starts from the resolved path and not from the path as the sandbox gives it.
    const std::string root = real_path(sandbox.root());
    for (const char* dir : {"G/data/sub/deeper", "G/my-vol/sub", "x/y"}) sandbox.mkdir(dir);
    const std::vector<const char*> both = {"GUARDIAN_ROOT", "GUARDIAN_DEFAULTS"};
    // Only a directory exactly two legal names below G gives defaults: G/data/sub gives DATA and
    // SUB. One level more or one less, or a name with a hyphen, falls back to SYSTEM and SYSTEM.
    // The root is the same in each row, because the search upward from the working directory stops
    // at the one that holds G.
    const struct {
        const char* cwd;
        std::string expected;
    } cases[] = {
        {"G/data/sub", root + "|DATA|SUB|"},        {"G/data/sub/deeper", root + "|SYSTEM|SYSTEM|"},
        {"G/my-vol/sub", root + "|SYSTEM|SYSTEM|"}, {"G/data", root + "|SYSTEM|SYSTEM|"},
        {"x/y", root + "|SYSTEM|SYSTEM|"},          {"", root + "|SYSTEM|SYSTEM|"},
    };
    // rfind with position 0 matches only at the start, so the node and release that follow in the
    // child's output are not compared.
    for (const auto& c : cases)
        EXPECT_EQ(defaults_in(sandbox, sandbox.path(c.cwd), both).rfind(c.expected, 0), 0u) << c.cwd;

    const std::string with_slash = root + "/";
    EXPECT_EQ(defaults_in(sandbox, sandbox.path("G/data/sub"), {"GUARDIAN_DEFAULTS"}, with_slash.c_str())
                  .rfind(root + "|DATA|SUB|", 0),
              0u)
        << "the root is matched cleaned of its trailing /";
}

TEST_F(SettingsTest, WithoutAGDirectoryUpwardTheRootIsTheWorkingDirectory) {
    namespace fs = std::filesystem;
    // The process number in the name keeps test processes that run at the same time out of each
    // other's directory.
    const fs::path outside = fs::temp_directory_path() / ("flatcmds-noroot-" + std::to_string(getpid()));
    // Looks for G beside each level of the path up to /, starting in the temporary directory
    // itself. If one exists, the run would take that directory as its root and the expectation
    // could not hold, so the test is skipped.
    for (fs::path p = outside; p != p.root_path(); p = p.parent_path())
        if (fs::is_directory(p.parent_path() / "G")) GTEST_SKIP() << "a G directory above " << outside;
    fs::create_directories(outside / "a");
    const std::string cwd = real_path((outside / "a").string());
    EXPECT_EQ(defaults_in(sandbox, cwd, {"GUARDIAN_ROOT", "GUARDIAN_DEFAULTS"}).rfind(cwd + "|SYSTEM|SYSTEM|", 0), 0u);
    fs::remove_all(outside);
}

TEST_F(SettingsTest, UnsetNodeAndReleaseTakeTheirDefaults) {
    const std::string out = defaults_in(sandbox, sandbox.root(), {"GUARDIAN_NODE", "GUARDIAN_OSVERSION"});
    // The array is zeroed and one byte longer than the size passed on, so the name ends in a zero
    // byte even if gethostname cuts it short.
    char host_name[HOST_NAME_MAX + 1] = {};
    gethostname(host_name, HOST_NAME_MAX);
    // The release reads as hex: 56 is 86, the code for L, and 15 is 21. Volume and subvolume are
    // the pinned ones, because GUARDIAN_DEFAULTS is left set here.
    EXPECT_EQ(out, sandbox.root() + "|SYSTEM|STARTUP|" + platform::node_of_host_name(host_name) + "|5615")
        << "release L21";
}

// One built message with its outcome. text() needs ok to be true: it takes the bytes between
// kTextAt and the final zero byte, so a length of 86 gives 86 - 66 - 1 = 19 characters. A refusal
// leaves length at 0, which is no valid end for the text.
struct Startup {
    bool ok = false;
    std::string error;
    int16_t length = 0;
    std::string bytes; // all 596
    std::string text() const { return bytes.substr(kTextAt, static_cast<size_t>(length) - kTextAt - 1); }
};

// Takes the arguments without the program name. argv points into the strings of `args`, which
// outlive the call. The message array is not initialised here; build_startup_message clears it
// first, so copying all its bytes is sound after a refusal too.
Startup build(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    int16_t message[kStartupMessageBytes / 2];
    Startup s;
    s.ok = platform::build_startup_message(static_cast<int>(argv.size()), argv.data(), message, &s.length, &s.error);
    s.bytes.assign(reinterpret_cast<const char*>(message), kStartupMessageBytes);
    return s;
}

// The OUT name as the program reads it.
std::string out_name(const Startup& s) {
    // The 24 bytes are copied into an array of words because the call takes words, and a position
    // inside a string need not be aligned for them.
    int16_t words[12];
    std::memcpy(words, s.bytes.data() + kOutAt, sizeof words);
    char out[36];
    // Starts at -1, and the result is clamped to 0 below, so a call that fails without setting it
    // yields an empty name and not a huge size.
    int16_t length = -1;
    EXPECT_EQ(OLDFILENAME_TO_FILENAME_(words, out, sizeof out, &length), 0);
    return std::string(out, static_cast<size_t>(std::max<int16_t>(length, 0)));
}

class StartupTest : public ::testing::Test {
protected:
    test_support::Sandbox sandbox;
};

TEST_F(StartupTest, TheParameterTextIsTheArgumentsJoinedAndTrimmed) {
    // Arguments are joined with one blank before anything is read, so a run-option list may be
    // spread over several of them: /OUT and x/ become "/OUT x/". Only the ends are trimmed: "  A "
    // and " B  " keep the three blanks between A and B. A slash opens an option list only at the
    // start of the line, so x/y and /z are plain text.
    const struct {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{"STRTCOLD,", "FILECHAIN"}, "STRTCOLD, FILECHAIN"},
        {{"/OUT", "x/", "A"}, "A"},
        {{"/out", "$S.#ZVK/", "A"}, "A"},
        {{"/OUT x/"}, ""},
        {{"/ OUT  x /A,B"}, "A,B"},
        {{"  A ", " B  "}, "A   B"},
        {{"", "A"}, "A"},
        {{"x/y", "/z"}, "x/y /z"},
        {{"-h"}, "-h"},
    };
    for (const auto& c : cases) {
        const Startup s = build(c.args);
        ASSERT_TRUE(s.ok) << s.error;
        const size_t n = std::strlen(c.text);
        // The length counts the zero byte after the text, so an empty text still gives 67.
        EXPECT_EQ(s.length, static_cast<int16_t>(kTextAt + n + 1));
        EXPECT_EQ(s.text(), c.text);
        // Everything after the text must be zero, not just the byte that ends it.
        EXPECT_EQ(s.bytes.substr(kTextAt + n), std::string(kStartupMessageBytes - kTextAt - n, '\0'));
        // The 42 bytes before OUT: FF FF, both defaults padded to 8, and $TERM padded to 24.
        EXPECT_EQ(s.bytes.substr(0, 42), std::string("\xff\xff$SYSTEM STARTUP $TERM") + std::string(19, ' '));
    }
}

// The reading that the startup message and the host's rooms share: the
// line as typed, its words, the run-option list and the parameter text.
TEST(CommandLine, IsReadAsACommandInterpreterReadsIt) {
    // Blanks and commas separate words, while a slash inside a word does not. The option list ends
    // at the next slash after the opening one, so /usr/bin/x reads as the option usr with the text
    // bin/x. Without a closing slash the text is empty, yet the option and its name are still
    // filled in. `outermost` is the first word of the text, without the comma: "A, B" gives A.
    const struct {
        std::vector<const char*> arguments;
        const char* typed;
        std::vector<std::string> words;
        bool run_options;
        bool closed;
        const char* run_option;
        const char* out_name;
        const char* text;
        const char* outermost;
    } rows[] = {
        {{}, "", {}, false, false, "", "", "", ""},
        {{"  ", ""}, "", {}, false, false, "", "", "", ""},
        {{" A,", "B "}, "A, B ", {"A", "B"}, false, false, "", "", "A, B", "A"},
        {{",,X"}, ",,X", {"X"}, false, false, "", "", ",,X", "X"},
        {{"a/b"}, "a/b", {"a/b"}, false, false, "", "", "a/b", "a/b"},
        {{" /out  $V.S.F /", " A"},
         "/out  $V.S.F /  A",
         {"/out", "$V.S.F", "/", "A"},
         true,
         true,
         "out",
         "$V.S.F",
         "A",
         "A"},
        {{"/OUT a b/X"}, "/OUT a b/X", {"/OUT", "a", "b/X"}, true, true, "OUT", "a b", "X", "X"},
        {{"/OUT .APP.X"}, "/OUT .APP.X", {"/OUT", ".APP.X"}, true, false, "OUT", ".APP.X", "", ""},
        {{"/OUTS F/ A"}, "/OUTS F/ A", {"/OUTS", "F/", "A"}, true, true, "OUTS", "", "A", "A"},
        {{"/ OUT/", "A"}, "/ OUT/ A", {"/", "OUT/", "A"}, true, true, "OUT", "", "A", "A"},
        {{"//A"}, "//A", {"//A"}, true, true, "", "", "A", "A"},
        {{"/usr/bin/x"}, "/usr/bin/x", {"/usr/bin/x"}, true, true, "usr", "", "bin/x", "bin/x"},
        {{"/"}, "/", {"/"}, true, false, "", "", "", ""},
    };
    for (const auto& row : rows) {
        const platform::CommandLine line = platform::read_command_line(row.arguments);
        const std::string typed = row.typed;
        EXPECT_EQ(line.typed, typed);
        EXPECT_EQ(line.words, row.words) << typed;
        EXPECT_EQ(line.has_run_options, row.run_options) << typed;
        EXPECT_EQ(line.run_options_closed, row.closed) << typed;
        EXPECT_EQ(line.run_option, row.run_option) << typed;
        EXPECT_EQ(line.out_name, row.out_name) << typed;
        EXPECT_EQ(line.text, row.text) << typed;
        EXPECT_EQ(line.outermost, row.outermost) << typed;
    }
}

TEST_F(StartupTest, TheOutNameGoesInTheInternalFormAndReadsBack) {
    // Directories under E give other nodes their numbers. They have to exist before begin_run, or
    // names on \DEV and \ZZ would be refused.
    sandbox.mkdir("E/dev");
    sandbox.mkdir("E/zz");
    ASSERT_TRUE(platform::begin_run(nullptr)); // which reads the node table
    // Parts left out of a name come from the defaults, letters become capitals, and the run's own
    // node is dropped: \prod.$data.sv.f reads back as $DATA.SV.F. With no run options, OUT is the
    // home terminal.
    const struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"A"}, "$TERM"},
        {{"/OUT", "x/", "A"}, "$SYSTEM.STARTUP.X"},
        {{"/OUT netcold.x/"}, "$SYSTEM.NETCOLD.X"},
        {{"/OUT \\prod.$data.sv.f/"}, "$DATA.SV.F"},
        {{"/OUT $s/"}, "$S"},
        {{"/out $S.#zvk/"}, "$S.#ZVK"},
        {{"/Out $S.#Q234567/"}, "$S.#Q234567"},
        {{"/OUT $term/"}, "$TERM"},
        {{"/OUT \\dev.$vol456.s.f/"}, "\\DEV.$VOL456.S.F"},
        {{"/OUT \\zz.f/"}, "\\ZZ.$SYSTEM.STARTUP.F"},
    };
    for (const auto& c : cases) {
        const Startup s = build(c.args);
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(out_name(s), c.out);
    }
    // The form with a node, byte by byte: a backslash, the node's number (1 for DEV here), six
    // bytes of volume without its $, then eight each for subvolume and file, padded with blanks.
    // That makes 1 + 1 + 6 + 8 + 8 = 24.
    const Startup dev = build({"/OUT \\dev.$vol.s.f/"});
    EXPECT_EQ(dev.bytes.substr(kOutAt, 24), std::string("\\\x01VOL   S       F       ", 24));
}

TEST_F(StartupTest, CommandLinesThatNoInterpreterWouldStartAreRefused) {
    // "/" and "/A" join to "/ /A", whose list holds only a blank and so counts as empty. In
    // ../etc/x the list already ends at the first slash, which leaves .. as the file name. The
    // last row shows that the option list does not count towards the 529 bytes of text.
    const struct {
        std::vector<std::string> args;
        const char* fault;
    } cases[] = {
        {{"/OUT x"}, "closing /"},
        {{"/OUT", "x", "A"}, "closing /"},
        {{"/"}, "closing /"},
        {{"//", "A"}, "empty run-option list"},
        {{"/", "/A"}, "empty run-option list"},
        {{"/NOWAIT/", "A"}, "unknown run option"},
        {{"/OUTX y/ A"}, "unknown run option"},
        {{"/OUT,x/ A"}, "unknown run option"},
        {{"/OUT/ A"}, "without a file name"},
        {{"/ out   / A"}, "without a file name"},
        {{"/OUT $VOL.F/ A"}, "illegal OUT file name"},
        {{"/OUT x y/ A"}, "illegal OUT file name"},
        {{"/OUT ../etc/x/ A"}, "illegal OUT file name"},
        {{"/OUT \\nodir.$v.s.f/ A"}, "node that has no directory"},
        {{std::string(530, 'A')}, "parameter text longer than 529 bytes"},
        {{"/OUT x/", std::string(530, 'A')}, "parameter text longer than 529 bytes"},
    };
    for (const auto& c : cases) {
        const Startup s = build(c.args);
        EXPECT_FALSE(s.ok) << c.fault;
        EXPECT_NE(s.error.find(c.fault), std::string::npos) << s.error;
        EXPECT_EQ(s.error.find('\n'), std::string::npos);
    }
}

TEST_F(StartupTest, A529ByteTextFillsTheMessage) {
    // The two blanks at the end are trimmed before the limit is applied; counted, they would make
    // 531 bytes and a refusal. The message is then exactly full: 66 + 529 + 1 = 596.
    const Startup s = build({"/OUT x/", std::string(529, 'A') + "  "});
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.length, kStartupMessageBytes);
    EXPECT_EQ(s.text(), std::string(529, 'A'));
    EXPECT_EQ(s.bytes.back(), '\0');
}

// What the program's startup procedure saw, printed by the child.
void print_startup(int16_t* run_unit_control_block, int16_t* pass_through, const int16_t* message, int16_t length,
                   int16_t match) {
    const char* bytes = reinterpret_cast<const char*>(message);
    // %s relies on the zero byte that ends the text in the message.
    std::printf("%d %d %d %d [%s]", run_unit_control_block == nullptr, pass_through == nullptr, match, length,
                bytes + kTextAt);
}

void main_printing_startup() {
    INITIALIZER(nullptr, nullptr, print_startup);
    // A null new action makes sigaction report the current one without changing it.
    struct sigaction pipe_action;
    sigaction(SIGPIPE, nullptr, &pipe_action);
    std::printf(" sigpipe %s", pipe_action.sa_handler == SIG_DFL ? "default" : "changed");
    std::fflush(stdout);
}

// Its output would break the check for an empty `out`, which is how a test shows that the program
// was not entered.
void main_never_entered() { std::printf("entered"); }

// What the host's main makes of a command line with the start routine: the
// process prepared, the run begun and the message built, or the refusal's
// line and status 2.
[[noreturn]] void start_as_main(int argc, char** argv, platform::MainProc main_proc) {
    platform::prepare_process();
    std::string refusal;
    // Skips the program name, hence the count of argc - 1 below.
    const char* const* const arguments = argv + 1;
    // The run has to be begun first, because building the message reads the settings. If that is
    // refused, the command line is not looked at, so just one refusal is reported.
    if (!platform::start_run(&refusal) ||
        !platform::take_command_line(platform::read_command_line({arguments, static_cast<size_t>(argc - 1)}),
                                     &refusal)) {
        platform::say_own_line(refusal);
        _exit(2);
    }
    platform::enter(main_proc);
}

// Here `args` includes the program name, as main receives it. `node` lets a test make the settings
// malformed and so reach the refusal of the run itself.
test_support::ChildResult start_in_child(const std::vector<std::string>& args, platform::MainProc main_proc,
                                         const char* node = "\\PROD") {
    return test_support::run_in_child([&] {
        setenv("GUARDIAN_NODE", node, 1);
        // Ignored on purpose, as a caller may leave it: "sigpipe default" in the output then shows
        // that the start put the default back.
        std::signal(SIGPIPE, SIG_IGN);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // Ends the array with a null as main's argv does; the count passed on comes from `args`
        // and leaves it out.
        argv.push_back(nullptr);
        start_as_main(static_cast<int>(args.size()), argv.data(), main_proc);
    });
}

TEST_F(StartupTest, HostStartHandsTheMessageToInitializerAndStopsNormally) {
    // Expected numbers: both pointers null (1 1), match 0, and length 86, which is 66 for the
    // text's place, 19 for the text and 1 for its zero byte.
    const auto r = start_in_child({"flatcmds", "/OUT", "x/", "STRTCOLD,", "FILECHAIN"}, main_printing_startup);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 1 0 86 [STRTCOLD, FILECHAIN] sigpipe default");
    EXPECT_EQ(r.err, "");
}

TEST_F(StartupTest, HostStartRefusesWithStatus2BeforeTheProgramRuns) {
    const auto refused = start_in_child({"flatcmds", "/OUT x"}, main_never_entered);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "flatcmds: run-option list without its closing /\n");

    // PROD lacks its backslash, so the run is refused before the command line, itself well formed,
    // is read.
    const auto malformed = start_in_child({"flatcmds", "A"}, main_never_entered, "PROD");
    EXPECT_EQ(malformed.status, 2);
    EXPECT_EQ(malformed.out, "");
    EXPECT_EQ(malformed.err.rfind("flatcmds: GUARDIAN_NODE ", 0), 0u) << malformed.err;
    // The first newline is also the last character: one line, and it is ended.
    EXPECT_EQ(malformed.err.find('\n'), malformed.err.size() - 1);
}

TEST(DefaultNode, IsTheHostNameUpToItsFirstPeriodWhenThatIsALegalNodeName) {
    // The part before the first period must itself be a legal node name: up to seven letters and
    // digits, a letter first. It is not shortened or repaired to fit; a hyphen, a leading digit or
    // an empty part gives LOCAL.
    const struct {
        const char* host_name;
        const char* node;
    } rows[] = {
        {"db1", "DB1"},
        {"db1.example.com", "DB1"},
        {"Build7.lan", "BUILD7"},
        {"abcdefg.x", "ABCDEFG"},
        {"abcdefgh.x", "LOCAL"}, // eight letters
        {"web-1.example.com", "LOCAL"},
        {"1db.example.com", "LOCAL"},
        {".example.com", "LOCAL"},
        {"", "LOCAL"},
    };
    for (const auto& row : rows) EXPECT_EQ(platform::node_of_host_name(row.host_name), row.node) << row.host_name;
}

TEST(AbsolutePath, IsMadeFromTheCurrentDirectoryAndCleanedByItsWords) {
    // The path is cleaned as text, without looking at the disk: /r/x/.. gives /r whether or not x
    // exists or is a link. A .. at / stays at /, but after a relative start there is nothing left
    // to remove, so it is kept.
    const struct {
        const char* path;
        const char* cwd;
        const char* absolute;
    } rows[] = {
        {"/r/G", "/c", "/r/G"},
        {"r", "/c/d", "/c/d/r"},
        {"../../..", "/a/G/vol/sub", "/a"},
        {"../../../..", "/a/G", "/"},
        {"/r/", "/c", "/r"},
        {"//r//G///", "/c", "/r/G"},
        {"./r/./G/.", "/c", "/c/r/G"},
        {"/r/x/../G", "/c", "/r/G"},
        {"/r/x/..", "/c", "/r"},
        {"/r/G/.", "/c", "/r/G"},
        {"x/..", "/c", "/c"},
        {"//", "/c", "/"},
        {"/..", "/c", "/"},
        {".", "/", "/"},
        // A cwd that is not absolute, as a failed getcwd leaves it.
        {"../r", ".", "../r"},
        {"r/..", ".", "."},
        {"r/G/..", ".", "r"},
        {"r/../..", ".", ".."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::absolute_path(row.path, row.cwd), row.absolute) << row.path << " from " << row.cwd;
}

// A volume on another disk, entered through a symbolic link under G:
// <root>/G/othvol -> <root>/disks/two/vol, three levels deep so that a
// relative root resolved through the link would land elsewhere.
class CurrentDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"G/data/sub", "disks/two/vol/sub"}) sandbox.mkdir(dir);
        std::filesystem::create_symlink(root + "/disks/two/vol", root + "/G/othvol");
        // Gives the directory a relative name that really leads back to it, so when PWD is "self"
        // it can be passed over only for being relative.
        std::filesystem::create_symlink(".", root + "/disks/two/vol/sub/self");
    }

    // Begins a run in a child in `dir` with PWD `pwd` and GUARDIAN_ROOT `root`
    // (each unset when null) and GUARDIAN_DEFAULTS unset; the child prints
    // cwd|root|volume|subvolume.
    std::string settings_in(const std::string& dir, const char* pwd, const char* guardian_root) const {
        const test_support::ChildResult r = test_support::run_in_child([&] {
            for (const auto& [k, v] : sandbox.env()) setenv(k.c_str(), v.c_str(), 1);
            unsetenv("GUARDIAN_DEFAULTS");
            // A null removes the variable, so that the PWD of whoever runs the tests does not
            // reach the child.
            for (const auto& [variable, value] : {std::pair{"PWD", pwd}, std::pair{"GUARDIAN_ROOT", guardian_root}})
                value != nullptr ? setenv(variable, value, 1) : unsetenv(variable);
            // chdir does not touch PWD, which is what lets a row pair a directory with a PWD that
            // names another one.
            if (chdir(dir.c_str()) != 0) _exit(3);
            std::string error;
            if (!platform::begin_run(&error)) _exit(4);
            const platform::Settings& s = platform::settings();
            std::printf("%s|%s|%s|%s", s.cwd.c_str(), s.root.c_str(), s.volume.c_str(), s.subvolume.c_str());
        });
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }

    test_support::Sandbox sandbox;
    // Declared after `sandbox` because members are initialised in order and this one reads it. It
    // is resolved so that only the links made in SetUp separate a path from its physical form.
    const std::string root = real_path(sandbox.root());
};

TEST_F(CurrentDirectoryTest, IsPwdWhenItNamesTheDirectoryByAPlainAbsolutePath) {
    // Two names for one directory. Through the link it lies two names below G and gives OTHVOL and
    // SUB; by its physical path it is not under G, so the defaults are SYSTEM and SYSTEM.
    const std::string linked = root + "/G/othvol/sub", physical = root + "/disks/two/vol/sub";
    const std::string data = root + "/G/data/sub";
    const std::string through_link = linked + "|" + root + "|OTHVOL|SUB";
    const std::string not_pwd = physical + "|" + root + "|SYSTEM|SYSTEM";
    // A PWD containing . or .. is passed over even when it leads to the right directory, while
    // doubled and trailing slashes are only cleaned away.
    const std::string root_slash = root + "/", dotted = root + "/G/othvol/../othvol/sub";
    const std::string dot = root + "/G/othvol/./sub", doubled = root + "//G//othvol/sub/";
    // For the relative root, ../../.. from root/G/othvol/sub is root, but from the physical path
    // it would be root/disks. The row passes only if the root is taken from the same name of the
    // directory as the defaults.
    const struct {
        std::string dir;
        const char* pwd;
        const char* root;
        std::string expected;
    } rows[] = {
        {linked, linked.c_str(), nullptr, through_link},
        {linked, doubled.c_str(), nullptr, through_link},
        {linked, nullptr, nullptr, not_pwd},
        {linked, dotted.c_str(), nullptr, not_pwd},
        {linked, dot.c_str(), nullptr, not_pwd},
        {linked, data.c_str(), nullptr, not_pwd}, // another directory
        {linked, "self", nullptr, not_pwd},       // names . but is relative
        // A root that is relative, or ends in /, is cleaned from the same directory.
        {linked, linked.c_str(), "../../..", through_link},
        {linked, linked.c_str(), root_slash.c_str(), through_link},
        {data, nullptr, "../../..", data + "|" + root + "|DATA|SUB"},
        {data, data.c_str(), root_slash.c_str(), data + "|" + root + "|DATA|SUB"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(settings_in(row.dir, row.pwd, row.root), row.expected)
            << "in " << row.dir << " PWD=" << (row.pwd ? row.pwd : "(unset)")
            << " GUARDIAN_ROOT=" << (row.root ? row.root : "(unset)");
}

} // namespace

namespace {

// In the child: the standard descriptor closed before the start, and the
// access that what holds it must have.
int closed_descriptor = -1;
// Both are globals because the program's main takes no arguments; they are set in the child, so
// one case does not affect the next.
int held_access = -1;

// The program's part: a file opened now gets another number, and the closed
// descriptor is held with that access.
void main_checking_the_held_descriptor() {
    const int opened = open("/dev/null", O_RDONLY);
    const int flags = fcntl(closed_descriptor, F_GETFL);
    // open returns the lowest free number, so it would return the closed one if nothing held it.
    // This has to be tested before `flags`, since the file just opened would make fcntl succeed.
    // Status 10 means taken by this file, 11 held by nothing, 12 held with the wrong access.
    if (opened == closed_descriptor) _exit(10);
    if (flags < 0) _exit(11);
    _exit((flags & O_ACCMODE) == held_access ? 0 : 12);
}

// A descriptor that the caller left closed would be the first file that the
// run opens: standard error's lines would then land in OUT. Standard output
// is held read-only, so that its writes fail and are reported.
TEST_F(StartupTest, ADescriptorLeftClosedIsHeldSoThatNoFileOfTheRunTakesIt) {
    const struct {
        int fd;
        int access;
    } cases[] = {{STDIN_FILENO, O_RDONLY}, {STDOUT_FILENO, O_RDONLY}, {STDERR_FILENO, O_WRONLY}};
    for (const auto& c : cases) {
        const auto r = test_support::run_in_child([&c] {
            closed_descriptor = c.fd;
            held_access = c.access;
            close(c.fd);
            // Writable arrays, since argv holds char* and not const char*. The argument "A" is a
            // valid command line, so the start gets as far as the program.
            char name[] = "flatcmds", file[] = "A";
            char* argv[] = {name, file, nullptr};
            start_as_main(2, argv, main_checking_the_held_descriptor);
        });
        EXPECT_EQ(r.status, 0) << "descriptor " << c.fd;
    }
}

} // namespace
