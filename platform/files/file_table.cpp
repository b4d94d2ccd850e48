// The table of open files: entries, file numbers and closing. The EDIT close
// procedures and FILE_GETINFO_ answer from it.
#include "files/file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "files/block_writing.h"
#include "process/observing.h"

namespace platform {

namespace {

OpenFile files[kMaxFiles];
uint32_t opens = 0;
char blocks[kMaxFiles][kBlockBytes];
// Each file number's entry while it is taken, else null: a lookup is then
// one load and its test, for the three or four of every listed line (the
// speed hint "file numbers in a table of taken entries", bench/hints.md).
OpenFile* numbered[kMaxFiles];

} // namespace

std::span<OpenFile> all_files() { return files; }

OpenFile* open_file(int16_t file_number) {
    if (file_number < 0 || file_number >= kMaxFiles) return nullptr;
    return numbered[file_number];
}

int16_t file_number_of(const OpenFile& f) { return static_cast<int16_t>(&f - files); }

OpenFile* free_open_file() {
    for (OpenFile& f : files)
        if (f.kind == OpenFileKind::kFree) return &f;
    return nullptr;
}

namespace {

// A writer's block and what it knows of its host file.
void set_up_writer(OpenFile& f) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) return;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.size_at_open = st.st_size;
    if (f.kind == OpenFileKind::kTerminal) return; // written line by line
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        f.block_limit = kPipeBlockBytes;
        f.in_pieces = true;
        return;
    }
    f.hold_signals = S_ISREG(st.st_mode);
    f.ends_old_line = f.hold_signals && f.kind == OpenFileKind::kStream && (fcntl(f.fd, F_GETFL) & O_APPEND) != 0;
    f.large.reset(new (std::nothrow) char[kLargeBlockBytes]);
    if (f.large) {
        f.block = f.large.get();
        f.block_limit = kLargeBlockBytes;
    }
}

} // namespace

void take_host_file(OpenFile& f, OpenFileKind kind, int fd, char* block) {
    f = OpenFile{};
    f.block = block;
    f.block_limit = kBlockBytes;
    f.kind = kind;
    f.fd = fd;
    if (is_writer(kind)) set_up_writer(f);
}

void take_open_file(OpenFile& f, OpenFileKind kind, int fd, int16_t device, int16_t file_code, int16_t* file_number) {
    const int16_t index = file_number_of(f);
    take_host_file(f, kind, fd, blocks[index]);
    f.opened = ++opens;
    f.type_info[kTypeInfoDeviceType] = device;
    f.type_info[kTypeInfoFileCode] = file_code;
    numbered[index] = &f;
    *file_number = index;
}

off_t bytes_to_read(const struct stat& st) {
    for (const OpenFile& f : files)
        if (is_writer(f.kind) && f.dev == st.st_dev && f.ino == st.st_ino) return std::min(st.st_size, f.size_at_open);
    return st.st_size == 0 ? std::numeric_limits<off_t>::max() : st.st_size;
}

int16_t close_open_file(OpenFile& f) {
    if (f.kind == OpenFileKind::kEditReader) tell_reader_closed(f);
    const int16_t error = f.end > 0 && is_writer(f.kind) ? flush(f) : 0;
    if (!f.borrowed_fd) close(f.fd);
    f = OpenFile{};
    numbered[file_number_of(f)] = nullptr;
    return error;
}

void reset_files() {
    for (OpenFile& f : files) {
        if (f.kind != OpenFileKind::kFree && !f.borrowed_fd) close(f.fd);
        f = OpenFile{};
        numbered[file_number_of(f)] = nullptr;
    }
}

} // namespace platform

int16_t FILE_GETINFO_(int16_t file_number, int16_t* last_error, int16_t* type_info) {
    const platform::OpenFile* f = platform::open_file(file_number);
    if (f == nullptr) return file_error::kNotOpen;
    if (last_error != nullptr) *last_error = f->last_error;
    if (type_info != nullptr) std::memcpy(type_info, f->type_info, sizeof f->type_info);
    return 0;
}

int16_t CLOSEEDIT(int16_t file_number) {
    platform::OpenFile* f = platform::open_file(file_number);
    if (f == nullptr) return file_error::kNotOpen;
    if (!platform::is_edit(f->kind)) return file_error::kNotEditFile;
    return platform::close_open_file(*f);
}

int16_t CLOSEEDIT_(int16_t file_number) { return CLOSEEDIT(file_number); }

void CLOSEALLEDIT() {
    for (platform::OpenFile& f : platform::all_files())
        if (platform::is_edit(f.kind)) platform::close_open_file(f);
}
