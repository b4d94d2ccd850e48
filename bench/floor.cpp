// The floor of a listing: what any program that builds its output in user
// memory must do at least. It reads every command file in reads of 128 KiB
// and writes as many bytes as the listing from one user buffer that holds
// the listing's start: writes of 1 MiB, or of at most PIPE_BUF bytes into a
// pipe or a socket, each after the reads that it stands for.
//
//   flatcmds_floor LISTING FILES
//
// LISTING is the listing that flatcmds writes, FILES the command files that
// it reads, one path a line (flatcmds --files). The output goes to standard
// output.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kReadBytes = 128 * 1024;
constexpr size_t kBlockBytes = 1024 * 1024;

[[noreturn]] void fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

std::vector<std::string> lines_of(const char* path) {
    std::ifstream in(path);
    if (!in) fail(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

off_t size_of(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) fail(path);
    return st.st_size;
}

// The writes of `count` bytes in all, `unit` at most a write, from `block`.
class Output {
public:
    Output(std::vector<char> block, size_t unit) : block_(std::move(block)), unit_(unit) {}

    // Writes until `written` bytes have gone out, in whole units but the last
    // when `all` is set.
    void write_to(size_t written, bool all) {
        while (done_ < written && (all || written - done_ >= unit_)) {
            const size_t count = std::min(unit_, written - done_);
            if (write(STDOUT_FILENO, block_.data(), count) != static_cast<ssize_t>(count)) fail("write");
            done_ += count;
        }
    }

private:
    std::vector<char> block_;
    size_t unit_;
    size_t done_ = 0;
};

// The listing's first bytes, as many as one write takes.
std::vector<char> start_of(const char* listing, size_t bytes) {
    std::vector<char> block(bytes);
    const int fd = open(listing, O_RDONLY);
    if (fd < 0 || read(fd, block.data(), bytes) < 0) fail(listing);
    close(fd);
    return block;
}

size_t write_unit() {
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0) fail("standard output");
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? PIPE_BUF : kBlockBytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: flatcmds_floor LISTING FILES\n");
        return 2;
    }
    const auto out_bytes = static_cast<size_t>(size_of(argv[1]));
    const std::vector<std::string> files = lines_of(argv[2]);
    size_t in_bytes = 0;
    for (const std::string& file : files) in_bytes += static_cast<size_t>(size_of(file));
    const size_t unit = write_unit();
    Output out(start_of(argv[1], std::min(unit, out_bytes)), unit);
    std::vector<char> buffer(kReadBytes);
    size_t read_so_far = 0;
    for (const std::string& file : files) {
        const int fd = open(file.c_str(), O_RDONLY);
        if (fd < 0) fail(file);
        for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) != 0;) {
            if (got < 0) fail(file);
            read_so_far += static_cast<size_t>(got);
            out.write_to(static_cast<size_t>(static_cast<double>(out_bytes) * static_cast<double>(read_so_far) /
                                             static_cast<double>(in_bytes)),
                         false);
        }
        close(fd);
    }
    out.write_to(out_bytes, true);
    return 0;
}
