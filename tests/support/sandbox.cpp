/*
 * Gives a test a throwaway host directory and runs code in forked children whose output it reads
 * back. Creating the directory also sets this process's environment, which a child forked later
 * inherits, whereas a started program sees just the map in its Command. Every run goes through
 * Child: its constructor forks and redirects the standard files, and wait() reaps the child before
 * reading the temporary files. Program is a Child whose body ends in execve or _exit, so it never
 * returns to the code after the body.
 */
#include "support/sandbox.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/testing.h"

namespace fs = std::filesystem;

namespace test_support {

Sandbox::Sandbox() {
    std::string templ = (fs::temp_directory_path() / "flatcmds-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
    fs::create_directories(root_ + "/G");
    // env() reads root_, so root_ must be set by now, and begin_run comes after the variables it
    // is to pick up.
    for (const auto& [k, v] : env()) setenv(k.c_str(), v.c_str(), 1);
    std::string error;
    if (!platform::testing::begin_run(&error)) throw std::runtime_error("settings refused: " + error);
}

std::set<std::string> host_files(const std::string& root) {
    std::set<std::string> files;
    // Directories are passed over, so an empty one leaves no trace in the result.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
    return files;
}

std::string read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // With nothing to copy, this just sets failbit on the string stream, and str() still gives an
    // empty string.
    s << in.rdbuf();
    return s.str();
}

void make_tree(const Sandbox& box, const Tree& tree) {
    for (const auto& [path, content] : tree) {
        if (path.ends_with('/'))
            box.mkdir(path);
        else
            box.write(path, content);
    }
}

Sandbox::~Sandbox() {
    // The iterator hands out a directory before the increment opens it, so its permissions are
    // back in time for the descent.
    std::error_code ec;
    // Tests may leave files without permissions; give them back first.
    for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void Sandbox::write(const std::string& rel, const std::string& content) const {
    fs::path p = path(rel);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

std::string Sandbox::read(const std::string& rel) const { return read_host_file(path(rel)); }

void Sandbox::mkdir(const std::string& rel) const { fs::create_directories(path(rel)); }

std::map<std::string, std::string> Sandbox::env() const {
    return {{"GUARDIAN_ROOT", root_},
            {"GUARDIAN_NODE", "\\PROD"},
            {"GUARDIAN_DEFAULTS", "$SYSTEM.STARTUP"},
            {"GUARDIAN_OSVERSION", "L21"}};
}

namespace {

std::string contents(FILE* file) {
    std::string s;
    // The child wrote through the same open file description, which leaves the offset at the end
    // of its output.
    std::rewind(file);
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) s.append(buffer, n);
    return s;
}

FILE* temporary_file() {
    FILE* file = std::tmpfile();
    if (!file) throw std::runtime_error("tmpfile failed");
    return file;
}

// A temporary file that holds `text`, read from its start.
FILE* file_of(const std::string& text) {
    FILE* file = temporary_file();
    std::fwrite(text.data(), 1, text.size(), file);
    // The child reads the descriptor, not this FILE, so the bytes must have left the buffer and
    // the offset must be 0.
    std::fflush(file);
    std::rewind(file);
    return file;
}

// Exit status 3 gives 3; a child ended by SIGALRM (14) gives 128 + 14 = 142.
int decode(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// The pointers lead into `strings`, which must outlive them unchanged; the closing null is what
// execve needs to find the end.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

[[noreturn]] void exec(const Command& command) {
    // The program starts with nothing open but its three standard files.
    close_range(3, ~0U, 0);
    // Status 126 tells a failed chdir from a failed execve, 127. `prepare` runs after both the
    // closing and the chdir, so descriptors it opens can reach the program.
    if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) _exit(126);
    if (command.prepare) command.prepare();
    std::vector<std::string> args = command.argv, env;
    for (const auto& [name, value] : command.env) env.push_back(name + "=" + value);
    const std::vector<char*> argv = c_strings(args), envp = c_strings(env);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

} // namespace

Child::Child(const std::function<void()>& body, const ChildFiles& files)
    : out_(temporary_file()), err_(temporary_file()) {
    FILE* input = files.input.empty() ? nullptr : file_of(files.input);
    // Output still buffered here would be copied by the fork and written a second time by the
    // child's own flush.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // A pending alarm survives execve, so the limit holds for a Program too.
        alarm(kChildSeconds);
        dup2(input ? fileno(input) : open("/dev/null", O_RDONLY), STDIN_FILENO);
        dup2(files.stdout_fd >= 0 ? files.stdout_fd : fileno(out_), STDOUT_FILENO);
        dup2(fileno(err_), STDERR_FILENO);
        body();
        // _exit does not flush stdio, so what the body printed would be lost without this.
        std::fflush(nullptr);
        _exit(0);
    }
    if (input) std::fclose(input);
}

Child::~Child() {
    if (!waited_) wait();
    std::fclose(out_);
    std::fclose(err_);
}

ChildResult Child::wait() {
    int wait_status = 0;
    waitpid(pid_, &wait_status, 0);
    waited_ = true;
    return {decode(wait_status), contents(out_), contents(err_)};
}

ChildResult run_in_child(const std::function<void()>& body) { return Child(body).wait(); }

// The reference capture holds because the fork, and the child's use of `command`, happen inside
// the base constructor.
Program::Program(const Command& command, const ChildFiles& files) : Child([&command] { exec(command); }, files) {}

ChildResult run_program(const Command& command, const ChildFiles& files) { return Program(command, files).wait(); }

void drop_file_capabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    // Loads the present sets first, so that capset changes nothing but the two capabilities. Each
    // set spans two 32-bit words: capability 2 is bit 2 of word 0, mask 4.
    syscall(SYS_capget, &header, data);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
        data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    syscall(SYS_capset, &header, data);
}

} // namespace test_support
