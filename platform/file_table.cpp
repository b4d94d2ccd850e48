// The table of open files: entries, file numbers and closing. The EDIT close
// procedures and FILE_GETINFO_ answer from it.
#include "file_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "block_writing.h"
#include "reading_record.h"

namespace host {

namespace {

OpenFile files[kMaxFiles];
char blocks[kMaxFiles][kBlockBytes];
// Each file number's entry while it is taken, else null: a lookup is then
// one load and its test, for the three or four of every listed line (the
// bench row "instructions per listed line").
OpenFile* numbered[kMaxFiles];

} // namespace

std::span<OpenFile> all_files() { return files; }

OpenFile* open_file(int16_t file_number) {
    if (file_number < 0 || file_number >= kMaxFiles) return nullptr;
    return numbered[file_number];
}

int16_t file_number_of(const OpenFile& f) { return static_cast<int16_t>(&f - files); }

OpenFile* free_slot() {
    for (OpenFile& f : files)
        if (f.kind == SlotUse::kFree) return &f;
    return nullptr;
}

namespace {

// A writer's block and what it knows of its host file.
void set_up_writer(OpenFile& slot) {
    struct stat st;
    if (fstat(slot.fd, &st) != 0) return;
    slot.dev = st.st_dev;
    slot.ino = st.st_ino;
    slot.size_at_open = st.st_size;
    if (slot.kind == SlotUse::kTerminal) return; // written line by line
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        slot.block_limit = kPipeBlockBytes;
        slot.in_pieces = true;
        return;
    }
    slot.hold_signals = S_ISREG(st.st_mode);
    slot.large.reset(new (std::nothrow) char[kLargeBlockBytes]);
    if (slot.large) {
        slot.block = slot.large.get();
        slot.block_limit = kLargeBlockBytes;
    }
}

} // namespace

void take_slot(OpenFile& slot, SlotUse kind, int fd, int16_t device, int16_t file_code, int16_t* file_number) {
    const int16_t index = file_number_of(slot);
    slot = OpenFile{};
    slot.block = blocks[index];
    slot.block_limit = kBlockBytes;
    slot.kind = kind;
    slot.fd = fd;
    slot.type_info[kTypeInfoDeviceType] = device;
    slot.type_info[kTypeInfoFileCode] = file_code;
    if (is_writer(kind)) set_up_writer(slot);
    numbered[index] = &slot;
    *file_number = index;
}

off_t bytes_to_read(const struct stat& st) {
    // With 100 bytes at open and 250 now, the result is 100; had the file shrunk to 40, it is 40.
    // A writer's file that was empty at open gives 0 here and never reaches the unlimited case
    // below.
    for (const OpenFile& f : files)
        if (is_writer(f.kind) && f.dev == st.st_dev && f.ino == st.st_ino)
            return std::min(st.st_size, f.size_at_open);
    return st.st_size == 0 ? std::numeric_limits<off_t>::max() : st.st_size;
}

int16_t close_entry(OpenFile& f) {
    if (f.kind == SlotUse::kEditReader) note_reader_closed(f);
    const int16_t error = f.end > 0 && is_writer(f.kind) ? flush(f) : 0;
    if (!f.borrowed_fd) close(f.fd);
    f = OpenFile{};
    numbered[file_number_of(f)] = nullptr;
    return error;
}

void reset_files() {
    for (OpenFile& f : files) {
        if (f.kind != SlotUse::kFree && !f.borrowed_fd) close(f.fd);
        f = OpenFile{};
        numbered[file_number_of(f)] = nullptr;
    }
}

} // namespace host

int16_t FILE_GETINFO_(int16_t file_number, int16_t* last_error, int16_t* type_info) {
    const host::OpenFile* f = host::open_file(file_number);
    if (f == nullptr) return file_error::kNotOpen;
    if (last_error != nullptr) *last_error = f->last_error;
    if (type_info != nullptr) std::memcpy(type_info, f->type_info, sizeof f->type_info);
    return 0;
}

int16_t CLOSEEDIT(int16_t file_number) {
    host::OpenFile* f = host::open_file(file_number);
    if (f == nullptr) return file_error::kNotOpen;
    if (!host::is_edit(f->kind)) return file_error::kNotEditFile;
    return host::close_entry(*f);
}

int16_t CLOSEEDIT_(int16_t file_number) { return CLOSEEDIT(file_number); }

// Streams and the terminal stay open, and errors from the last flush are not reported.
void CLOSEALLEDIT() {
    for (host::OpenFile& f : host::all_files())
        if (host::is_edit(f.kind)) host::close_entry(f);
}
