// The chain reader over a small tree of command files that the input
// describes: every listing ends; at most CAPACITY files are open, and after
// a failure none; every result is one the reader may give; a delivered line
// fits its buffer with its zero byte behind it; the reported name is the
// right entry's.
//
// Input: three bytes that choose the stack's CAPACITY (1 to 10), the line
// buffer's length (1 to 124) and the error-name buffer's length (0 to 36, or
// the error-name outputs left out), then the files f0, f1 ... f11 of
// $SYSTEM.STARTUP, separated by 0xFF bytes. Each file begins with its kind:
// '-' no such file, '/' a directory, '|' a FIFO; any other byte, a command
// file whose lines follow. The listing starts at f0.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chain/chain.h"
#include "platform/guardian.h"
#include "support/sandbox.h"

namespace {

constexpr size_t kMaxFiles = 12;
constexpr int16_t kFullLine = 124;
constexpr uint8_t kLeftOut = 0xFF;
constexpr char kSeparator = '\xff';
// Lines of all files together. A listing reads at most about 3^(lines/3)
// lines (a file reopened under several OBEY lines, as deep as the tree
// goes), so with 24 lines every listing ends well within kMaxCalls.
constexpr size_t kMaxLines = 24;
constexpr int kMaxCalls = 1 << 16;
// Well above any file number the stand-in hands out.
constexpr int16_t kProbedFileNumbers = 64;

// Results that are file-system errors: the stand-in's whole list.
constexpr int16_t kFileSystemErrors[] = {
    file_error::kNotEditFile, file_error::kNoSuchFile, file_error::kIllegalName,  file_error::kNoSuchDevice,
    file_error::kNotOpen,     file_error::kNoSuchNode, file_error::kIllegalCount, file_error::kTooManyFiles,
    file_error::kFileFull,    file_error::kSecurity,   file_error::kFileBad,      file_error::kDeviceDown,
    file_error::kDeviceError,
};

void check(bool holds) {
    if (!holds) __builtin_trap();
}

test_support::Sandbox* box = nullptr;
std::string subvolume;

std::string host_path(size_t k) { return subvolume + "/f" + std::to_string(k); }

void remove_file(size_t k) {
    const std::string path = host_path(k);
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
}

void write_file(size_t k, std::string_view content) {
    const int fd = open(host_path(k).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0);
    check(write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
    close(fd);
}

// Keeps the first lines of `content` while the budget lasts.
std::string_view within_budget(std::string_view content, size_t& lines_left) {
    size_t at = 0;
    for (; at < content.size() && lines_left > 0; --lines_left) {
        const size_t lf = content.find('\n', at);
        at = lf == std::string_view::npos ? content.size() : lf + 1;
    }
    return content.substr(0, at);
}

void make_tree(std::string_view files) {
    for (size_t k = 0; k < kMaxFiles; ++k) remove_file(k);
    size_t lines_left = kMaxLines;
    for (size_t k = 0; k < kMaxFiles && !files.empty(); ++k) {
        const size_t end = std::min(files.find(kSeparator), files.size());
        const std::string_view file = files.substr(0, end);
        files.remove_prefix(std::min(end + 1, files.size()));
        const char kind = file.empty() ? '-' : file[0];
        if (kind == '-') continue;
        if (kind == '/')
            check(mkdir(host_path(k).c_str(), 0755) == 0);
        else if (kind == '|')
            check(mkfifo(host_path(k).c_str(), 0644) == 0);
        else
            write_file(k, within_budget(file.substr(1), lines_left));
    }
}

int open_platform_files() {
    int open = 0;
    for (int16_t file_number = 0; file_number < kProbedFileNumbers; ++file_number) {
        int16_t last_error = 0;
        open += FILE_GETINFO_(file_number, &last_error, nullptr) == 0;
    }
    return open;
}

int open_host_descriptors() {
    DIR* d = opendir("/proc/self/fd");
    check(d != nullptr);
    int count = 0;
    while (const dirent* entry = readdir(d)) count += entry->d_name[0] != '.';
    closedir(d);
    return count;
}

bool is_file_system_error(int16_t result) {
    for (const int16_t error : kFileSystemErrors)
        if (result == error) return true;
    return false;
}

bool same_name(const STACKENTRY& a, const STACKENTRY& b) { return std::memcmp(a.NAME, b.NAME, kNameBytes) == 0; }

struct Caller {
    int16_t line_max;
    std::unique_ptr<char[]> line;
    int16_t line_length = -1;
    FILESTACK stack;
    bool error_name_given;
    int16_t error_name_max;
    std::unique_ptr<char[]> error_name;
    int16_t error_name_length = -1;

    int16_t next() {
        return READOBEYFILE("f0", 2, line.get(), line_max, &line_length, &stack,
                            error_name_given ? error_name.get() : nullptr, error_name_given ? &error_name_max : nullptr,
                            error_name_given ? &error_name_length : nullptr);
    }
};

void check_entries(const FILESTACK& stack) {
    for (int16_t k = 0; k <= stack.LEVEL; ++k)
        check(stack.ENTRIES[k].NAMELEN >= 0 && stack.ENTRIES[k].NAMELEN <= kNameBytes);
}

void check_line(const Caller& c) {
    const FILESTACK& s = c.stack;
    check(s.LEVEL >= 0 && s.LEVEL < s.CAPACITY);
    check(c.line_length >= 0 && c.line_length < c.line_max);
    check(c.line[static_cast<size_t>(c.line_length)] == 0);
    check(std::memchr(c.line.get(), '\n', static_cast<size_t>(c.line_length)) == nullptr);
    for (int16_t k = 0; k <= s.LEVEL; ++k) {
        check(s.ENTRIES[k].FNUM != -1);
        for (int16_t j = 0; j < k; ++j) {
            check(s.ENTRIES[j].FNUM != s.ENTRIES[k].FNUM);
            check(!same_name(s.ENTRIES[j], s.ENTRIES[k]));
        }
    }
    for (int16_t k = static_cast<int16_t>(s.LEVEL + 1); k < s.CAPACITY; ++k) check(s.ENTRIES[k].FNUM == -1);
    check(open_platform_files() == s.LEVEL + 1);
}

void check_reported(const Caller& c, const STACKENTRY& culprit) {
    if (!c.error_name_given) return;
    const int16_t count = std::min(culprit.NAMELEN, c.error_name_max);
    check(c.error_name_length == count);
    check(std::memcmp(c.error_name.get(), culprit.NAME, static_cast<size_t>(count)) == 0);
}

void check_failure(const Caller& c, int16_t result) {
    const FILESTACK& s = c.stack;
    check(s.LEVEL >= 0 && s.LEVEL < s.CAPACITY);
    for (int16_t k = 0; k <= s.LEVEL; ++k) check(s.ENTRIES[k].FNUM == -1);
    check(open_platform_files() == 0);
    if (result == kChainTooDeep) {
        check(s.LEVEL == s.CAPACITY - 1);
    } else if (result == kChainLoop) {
        // Only the new entry can repeat a name; the report names its twin.
        check(s.LEVEL > 0);
        int16_t twin = -1;
        for (int16_t k = 0; k < s.LEVEL; ++k)
            if (same_name(s.ENTRIES[k], s.ENTRIES[s.LEVEL])) {
                check(twin == -1);
                twin = k;
            }
        check(twin != -1);
        check_reported(c, s.ENTRIES[twin]);
    } else {
        check(is_file_system_error(result));
        check_reported(c, s.ENTRIES[s.LEVEL]);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One root for the whole process, removed at its exit.
    static test_support::Sandbox sandbox;
    box = &sandbox;
    subvolume = box->path("G/system/startup");
    box->mkdir("G/system/startup");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int descriptors = open_host_descriptors();
    make_tree(std::string_view(reinterpret_cast<const char*>(data + 3), size - 3));

    Caller c;
    c.line_max = static_cast<int16_t>(kFullLine - data[1] % kFullLine);
    c.line.reset(new char[static_cast<size_t>(c.line_max)]);
    c.error_name_given = data[2] != kLeftOut;
    c.error_name_max = static_cast<int16_t>(data[2] % (kNameBytes + 1));
    c.error_name.reset(new char[static_cast<size_t>(c.error_name_max)]);
    // Stale bytes, as a stack used before would hold.
    std::memset(&c.stack, 0x5A, sizeof c.stack);
    c.stack.LEVEL = -1;
    c.stack.CAPACITY = static_cast<int16_t>(1 + data[0] % kMaxChainedFiles);

    int16_t result = 0;
    int calls = 0;
    for (; calls < kMaxCalls && (result = c.next()) == 0; ++calls) {
        check_entries(c.stack);
        check_line(c);
    }
    check(calls < kMaxCalls);
    check_entries(c.stack);
    if (result == kChainEnd) {
        check(c.stack.LEVEL == -1);
        check(open_platform_files() == 0);
    } else {
        check_failure(c, result);
    }
    check(open_host_descriptors() == descriptors);
    return 0;
}
