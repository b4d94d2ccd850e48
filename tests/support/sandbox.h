// Test fixtures: a temporary Guardian root with all four settings pinned, and
// children that run a body or the built program with their output captured.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A temporary directory that stands for the network, removed afterwards.
// Construction pins GUARDIAN_ROOT, GUARDIAN_NODE (\PROD), GUARDIAN_DEFAULTS
// ($SYSTEM.STARTUP) and GUARDIAN_OSVERSION (L21) and reloads the stand-in's
// settings.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    // Writes a host file below the root, making its directories.
    void write(const std::string& rel, const std::string& content) const;
    std::string read(const std::string& rel) const;
    void mkdir(const std::string& rel) const;
    // The environment of a child program run in this sandbox.
    std::map<std::string, std::string> env() const;

private:
    std::string root_;
};

struct ChildResult {
    int status = -1;      // exit status, or 128 + signal
    std::string out;      // standard output
    std::string err;      // standard error
};

// Runs `body` in a forked child; the child exits 0 if the body returns.
ChildResult run_in_child(const std::function<void()>& body);

// Runs a program with the given arguments and environment (replacing the
// whole environment), standard input from /dev/null.
ChildResult run_program(const std::vector<std::string>& argv,
                        const std::map<std::string, std::string>& env,
                        const std::string& cwd = "");

// The built flatcmds executable (FLATCMDS_BIN, set by CTest).
std::string flatcmds_bin();

// Drops cap_dac_override and cap_dac_read_search from this process, so that
// root meets file permissions. Call it in a child only.
void drop_file_capabilities();

} // namespace testsupport
