/*
 * Builds commands that run in a sandbox and puts what they print into a form that tests can
 * compare. The command made for flatcmds carries the sandbox's environment and root directory; the
 * notice line and the Vim run both start from it. Expected listings hold a placeholder that is
 * swapped for the real notice line, and expected error text is built with the same prefix rule
 * that the program's messages follow.
 */
#include "support/flatcmds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

namespace test_support {

std::string flatcmds_bin() {
    const char* bin = std::getenv("FLATCMDS_BIN");
    return bin ? bin : "flatcmds";
}

std::optional<std::string> find_in_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (std::filesystem::exists(dir + "/" + program)) return dir + "/" + program;
    return std::nullopt;
}

Command flatcmds_command(const Sandbox& box, const std::vector<std::string>& args) {
    Command command{.argv = {flatcmds_bin()}, .env = box.env(), .cwd = box.root()};
    // As a shell sets it: the paths on standard error are relative to it.
    command.env["PWD"] = box.root();
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    return command;
}

// The program runs once, on the first call, and later calls share the stored line. With fewer than
// two lines of output the fallback text is returned, so out[1] is not read past the end.
const std::string& notice() {
    static const std::string line = [] {
        Sandbox box;
        const Lines out = split_lines(run_program(flatcmds_command(box, {"-H"})).out);
        return out.size() > 1 ? out[1] : "<no notice line>";
    }();
    return line;
}

Lines with_notice(Lines lines) {
    std::replace(lines.begin(), lines.end(), kNotice, notice());
    return lines;
}

// For example, "G/system/startup/f1:3: text" matches kPlace and stays as it is, while kTryHelpLine
// gets "flatcmds: " before it.
std::string said(const Lines& lines) {
    // A line that begins with its place, PATH:LINE:, has no program name
    // before it, as a compiler's has none.
    static const std::regex kPlace("^[^ ]+:[0-9]+: ");
    std::string text;
    for (const std::string& line : lines) text += (std::regex_search(line, kPlace) ? "" : "flatcmds: ") + line + "\n";
    return text;
}

std::string place(const std::string& file, int line) { return local(file) + ":" + std::to_string(line) + ": "; }

void expect_stderr(const std::string& err, const std::optional<std::string>& part) {
    // An LF inside the part selects exact comparison, so kTryHelp must match whole, while
    // kTryHelpLine need only occur in a single line.
    if (!part || part->find('\n') != std::string::npos) {
        EXPECT_EQ(err, part.value_or("")) << err;
        return;
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(err.size() > 1 && err.back() == '\n') << err;
    EXPECT_NE(err.find(*part), std::string::npos) << err;
}

ChildResult run_vim_quickfix(const Sandbox& box, const std::string& vim, const std::string& errors) {
    Command command = flatcmds_command(box, {});
    command.argv = {vim,
                    "-es",
                    "-N",
                    "-u",
                    "NONE",
                    "-i",
                    "NONE",
                    "-q",
                    errors,
                    "-c",
                    "if !has('quickfix') | cquit | endif",
                    "-c",
                    "call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) .. '|' .. e.lnum .. '|' .. e.valid"
                    " .. '|' .. e.text}), 'qf')",
                    "-c",
                    "qa!"};
    // This replaces the whole environment, PWD and the sandbox's settings included; only the
    // working directory is kept, and the relative name qf depends on it.
    command.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", box.root()}};
    return run_program(command);
}

} // namespace test_support
