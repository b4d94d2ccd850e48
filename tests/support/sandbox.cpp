#include "tests/support/sandbox.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/host.h"

namespace fs = std::filesystem;

namespace testsupport {

Sandbox::Sandbox() {
    std::string templ = (fs::temp_directory_path() / "flatcmds-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    root_ = templ;
    fs::create_directories(root_ + "/G");
    for (const auto& [k, v] : env()) setenv(k.c_str(), v.c_str(), 1);
    std::string error;
    if (!host::begin_run(&error)) throw std::runtime_error("settings refused: " + error);
}

Sandbox::~Sandbox() {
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

std::string Sandbox::read(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Sandbox::mkdir(const std::string& rel) const { fs::create_directories(path(rel)); }

std::map<std::string, std::string> Sandbox::env() const {
    return {{"GUARDIAN_ROOT", root_},
            {"GUARDIAN_NODE", "\\PROD"},
            {"GUARDIAN_DEFAULTS", "$SYSTEM.STARTUP"},
            {"GUARDIAN_OSVERSION", "L21"}};
}

namespace {

std::string slurp(int fd) {
    std::string s;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}

int decode(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return -1;
}

// Forks with standard output and error going to temporary files, so that a
// child that writes much never blocks on a full pipe.
ChildResult fork_captured(const std::function<void()>& in_child) {
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        in_child();
        _exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ChildResult r;
    r.status = decode(wstatus);
    lseek(fileno(out), 0, SEEK_SET);
    lseek(fileno(err), 0, SEEK_SET);
    r.out = slurp(fileno(out));
    r.err = slurp(fileno(err));
    fclose(out);
    fclose(err);
    return r;
}

} // namespace

ChildResult run_in_child(const std::function<void()>& body) {
    return fork_captured([&] {
        body();
        fflush(nullptr);
        _exit(0);
    });
}

ChildResult run_program(const std::vector<std::string>& argv,
                        const std::map<std::string, std::string>& env, const std::string& cwd) {
    return fork_captured([&] {
        std::vector<std::string> envs;
        for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
        std::vector<char*> a, e;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        for (const auto& s : envs) e.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        e.push_back(nullptr);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execve(a[0], a.data(), e.data());
        _exit(127);
    });
}

std::string flatcmds_bin() {
    const char* bin = getenv("FLATCMDS_BIN");
    return bin ? bin : "flatcmds";
}

void drop_file_capabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    syscall(SYS_capget, &header, data);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
        data[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    syscall(SYS_capset, &header, data);
}

} // namespace testsupport
