// A host file replaced whole: the file that FILE finally leads to found, a
// new file of a name of its own made beside it, renamed over it.
#include "reports/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <initializer_list>

namespace reports {

namespace {

// As the host follows links before it gives up with ELOOP.
constexpr int kMostLinks = 40;
// Names drawn before a clash on each is taken for a fault of the host.
constexpr int kMostDraws = 64;
// The random part of a new file's name: 8 letters and digits, 40 bits.
constexpr int kRandomChars = 8;
constexpr std::string_view kNameChars = "abcdefghijklmnopqrstuvwxyz234567";

uint64_t host_random() {
    uint64_t value = 0;
    if (getrandom(&value, sizeof value, 0) != sizeof value)
        value = static_cast<uint64_t>(getpid()) ^ static_cast<uint64_t>(time(nullptr));
    return value;
}

int host_stat(const char* path, struct stat* st) { return ::stat(path, st); }

// The directory of a path, with its slash; empty for a path without one.
std::string directory_of(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// Whether `path` is a link into this process's table of descriptors
// (/proc/self/fd/N, and /dev/stdout on its way there).
bool is_descriptor_link(const std::string& path) {
    char resolved[PATH_MAX];
    const std::string dir = directory_of(path);
    return realpath(dir.empty() ? "." : dir.c_str(), resolved) != nullptr &&
           std::string_view(resolved) == "/proc/" + std::to_string(getpid()) + "/fd";
}

// The file that `file` finally leads to, each link's target taken from the
// link's own directory; a link into the table of descriptors as what its
// descriptor is: the path of a regular file that has one, else the link
// itself, which opens that descriptor's file. 0 or the errno.
int final_target(std::string_view file, std::string& target, bool& descriptor) {
    std::string path(file);
    descriptor = false;
    for (int hops = 0; hops < kMostLinks; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return 0;
        }
        const bool into_table = is_descriptor_link(path);
        if (into_table && (whole_file_host.stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0)) {
            target = path;
            descriptor = true;
            return 0;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), link, sizeof link);
        if (n < 0) return errno;
        if (static_cast<size_t>(n) == sizeof link) return ENAMETOOLONG;
        const std::string_view to(link, static_cast<size_t>(n));
        path = to.starts_with('/') ? std::string(to) : directory_of(path) + std::string(to);
    }
    return ELOOP;
}

std::string random_name() {
    uint64_t bits = whole_file_host.random();
    std::string name = ".flatcmds-";
    for (int i = 0; i < kRandomChars; ++i, bits >>= 5) name += kNameChars[bits & 31];
    return name;
}

} // namespace

WholeFileHost whole_file_host = {host_random, ::close, host_stat};

sigset_t ending_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    const auto add = [&signals](int signal) {
        struct sigaction action = {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) sigaddset(&signals, signal);
    };
    // signal(7)'s Term and Core signals but SIGKILL, which nothing holds,
    // and SIGXFSZ, which the run ignores: a file-size limit is a failed write.
    for (const int signal :
         {SIGABRT, SIGALRM, SIGBUS,    SIGFPE, SIGHUP,  SIGILL,  SIGINT,  SIGIO,   SIGPIPE,   SIGPROF, SIGPWR,
          SIGQUIT, SIGSEGV, SIGSTKFLT, SIGSYS, SIGTERM, SIGTRAP, SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU})
        add(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) add(signal);
    return signals;
}

WholeFile::~WholeFile() { discard(); }

int WholeFile::open(std::string_view file) {
    bool descriptor = false;
    if (const int failure = final_target(file, target_, descriptor)) return failure;
    struct stat st;
    const bool exists = whole_file_host.stat(target_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists && S_ISDIR(st.st_mode)) return EISDIR;
    if (exists && (!S_ISREG(st.st_mode) || descriptor)) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // The host says ENXIO for a FIFO without a reader: as a pipe whose
        // reader has gone.
        if (fd_ < 0) return errno == ENXIO && S_ISFIFO(st.st_mode) ? EPIPE : errno;
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return 0;
    }
    for (int draw = 0; draw < kMostDraws; ++draw) {
        beside_ = directory_of(target_) + random_name();
        fd_ = ::open(beside_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) return 0;
        if (errno != EEXIST) break;
    }
    const int failure = errno;
    beside_.clear();
    return failure;
}

int WholeFile::close_fd() {
    if (fd_ < 0) return 0;
    const int closed = whole_file_host.close(fd_);
    fd_ = -1;
    return closed == 0 ? 0 : errno;
}

int WholeFile::replace() {
    int failure = close_fd();
    if (in_place()) return failure;
    if (failure == 0 && rename(beside_.c_str(), target_.c_str()) != 0) failure = errno;
    if (failure != 0) unlink(beside_.c_str());
    beside_.clear();
    return failure;
}

void WholeFile::discard() {
    close_fd();
    if (!in_place()) unlink(beside_.c_str());
    beside_.clear();
}

bool is_one_of(std::string_view file, std::span<const std::string> paths) {
    struct stat st;
    if (whole_file_host.stat(std::string(file).c_str(), &st) != 0) return false;
    for (const std::string& path : paths) {
        struct stat read;
        if (whole_file_host.stat(path.c_str(), &read) == 0 && read.st_dev == st.st_dev && read.st_ino == st.st_ino)
            return true;
    }
    return false;
}

} // namespace reports
