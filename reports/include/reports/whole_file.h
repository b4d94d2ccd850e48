// One way to replace a host file whole, for the depfile and --output: a new
// file beside the file that FILE finally leads to, renamed over it, so that
// no reader ever sees half of one; a FILE that is no regular file written
// in place, never renamed over and never removed.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace reports {

// The host calls that tests replace: the random part of a new file's name,
// the close of the new file and a file's identity.
struct WholeFileHost {
    uint64_t (*random)();
    int (*close)(int fd);
    int (*stat)(const char* path, struct stat* st);
};
extern WholeFileHost whole_file_host;

// Every signal that ends a process by default (Term and Core, the real-time
// ones too), but SIGKILL, SIGXFSZ and those ignored now.
sigset_t ending_signals();

class WholeFile {
public:
    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile();

    // FILE opened for writing: the new file made beside the file that FILE
    // finally leads to, or FILE itself where that is no regular file (a
    // FIFO opened without waiting). 0, or the errno that made nothing.
    int open(std::string_view file);
    int fd() const { return fd_; }
    // Where FILE finally leads: links followed, the last one kept.
    const std::string& target() const { return target_; }
    bool in_place() const { return beside_.empty(); }
    // The new file's host path; empty in place.
    const std::string& beside() const { return beside_; }
    // The descriptor closed and the new file renamed over the target: 0, or
    // the errno that left the target as it was, the new file removed.
    int replace();
    // The descriptor closed and the new file removed; the target is left.
    void discard();

private:
    int close_fd();

    std::string target_;
    std::string beside_;
    int fd_ = -1;
};

// Whether the file that FILE finally leads to is one of `paths`, by device
// and inode.
bool is_one_of(std::string_view file, std::span<const std::string> paths);

} // namespace reports
