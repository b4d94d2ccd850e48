// The runner of the end-to-end tests' cases.
#include "run_case.h"

#include <filesystem>
#include <set>

#include "support/flatcmds.h"
#include "support/terminal.h"

namespace e2e {

namespace {

// Expected lines that end in kAnyRest take the rest of the actual line.
Lines fill_any_rest(Lines want, const Lines& got) {
    // Lines are paired by index up to the shorter list; a difference in length stays for the
    // caller's comparison to report.
    for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
        if (!want[i].ends_with(kAnyRest)) continue;
        const std::string fixed = want[i].substr(0, want[i].size() - kAnyRest.size());
        // With "A: <any rest>" wanted, an actual "A: xyz" is copied over it and compares equal; an
        // actual "B: xyz" leaves the marker in place, so the comparison fails.
        if (got[i].starts_with(fixed)) want[i] = got[i];
    }
    return want;
}

// The command run with a pseudo-terminal as standard output: `out` is what
// the terminal showed, its CR LF line ends as LF.
test_support::ChildResult run_on_terminal(const test_support::Command& command) {
    test_support::Terminal terminal;
    test_support::Program program(command, {.stdout_fd = terminal.slave()});
    // Read before the wait: a program blocked on a full terminal buffer would never exit.
    std::string shown = terminal.shown();
    test_support::ChildResult r = program.wait();
    for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
    r.out = shown;
    return r;
}

} // namespace

Lines out_lines(const std::string& text) {
    Lines lines = test_support::split_lines(text);
    // "a\nb" gives "a" and "b<no LF>"; empty text has no last line to mark.
    if (!text.empty() && text.back() != '\n') lines.back() += "<no LF>";
    return lines;
}

void expect_run(const Case& c) {
    const Lines expected = test_support::with_notice(c.out);
    test_support::Sandbox box;
    test_support::make_tree(box, c.tree);
    for (const auto& [path, target] : c.links) {
        std::filesystem::create_directories(std::filesystem::path(box.path(path)).parent_path());
        std::filesystem::create_symlink(target, box.path(path));
    }
    test_support::Command command = test_support::flatcmds_command(box, c.args);
    for (const auto& [name, value] : c.env) command.env[name] = value;
    // Read after the case's settings are applied, since they may replace the root.
    const std::string root = command.env.at("GUARDIAN_ROOT");
    // Taken once the tree and links exist, so that only the run's own changes differ.
    std::set<std::string> files = test_support::host_files(root);

    // A terminal case does not pass on its `input`.
    const test_support::ChildResult r =
        c.terminal ? run_on_terminal(command) : test_support::run_program(command, {.input = c.input});

    EXPECT_EQ(r.status, c.status);
    test_support::expect_stderr(r.err, c.err);
    std::string out = r.out;
    if (!c.out_file.empty()) {
        EXPECT_EQ(r.out, "");
        out = box.read(c.out_file);
        // OUT is now required too: a run that fails to make it fails the last check.
        files.insert(c.out_file);
    }
    Lines got = out_lines(out);
    // With 10 lines got and 3 expected, the first 7 go. This comes before fill_any_rest, which
    // pairs lines by index.
    if (c.tail && got.size() > expected.size())
        got.erase(got.begin(), got.end() - static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(got, fill_any_rest(expected, got));
    EXPECT_EQ(test_support::host_files(root), files) << "files made or lost by the run";
}

} // namespace e2e
