// Test fixtures: a temporary Guardian root with all four settings pinned, and
// child processes that run a body or a program with their output captured.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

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

// The regular files below a root, as paths relative to it.
std::set<std::string> host_files(const std::string& root);

// A host file's bytes; empty when it cannot be read.
std::string read_host_file(const std::string& path);

// Host paths below the root and their contents; a path ending in / is a
// directory.
using Tree = std::vector<std::pair<std::string, std::string>>;
void make_tree(const Sandbox& box, const Tree& tree);

// A child that hangs is ended by SIGALRM after this long and fails its test
// instead of the whole suite.
constexpr unsigned kChildSeconds = 30;

struct ChildResult {
    int status = -1; // exit status, or 128 + signal
    std::string out; // standard output
    std::string err; // standard error
};

// The standard files of a child besides standard error, which always goes to
// a temporary file.
struct ChildFiles {
    std::string input = ""; // standard input holds this; empty: /dev/null
    int stdout_fd = -1;     // standard output; -1: a temporary file
};

// A forked child that runs `body` and exits 0 if the body returns. Its output
// goes to temporary files, so that a child that writes much never blocks on a
// full pipe. It runs at most kChildSeconds.
class Child {
public:
    explicit Child(const std::function<void()>& body, const ChildFiles& files = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the end of the child; call it once.
    ChildResult wait();

private:
    FILE* out_;
    FILE* err_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

// Runs `body` in a child to its end.
ChildResult run_in_child(const std::function<void()>& body);

// A program to start: argv[0] is its path; `env` is its whole environment.
struct Command {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    std::string cwd = "";               // empty: the test's own
    std::function<void()> prepare = {}; // runs in the child right before the exec
};

// A child that runs the command, with nothing open but its standard files.
class Program : public Child {
public:
    explicit Program(const Command& command, const ChildFiles& files = {});
};

// Runs the command to its end.
ChildResult run_program(const Command& command, const ChildFiles& files = {});

// Drops cap_dac_override and cap_dac_read_search from this process, so that
// root meets file permissions. Call it in a child only.
void drop_file_capabilities();

} // namespace test_support
