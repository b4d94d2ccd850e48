// The table of open files: entries, file numbers and closing. The EDIT close
// procedures and FILE_GETINFO_ answer from it.
#include "file_table.h"

#include <limits.h>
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

OpenFile files[MAX_FILES];
char blocks[MAX_FILES][BLOCK_BYTES];

} // namespace

std::span<OpenFile> all_files() { return files; }

OpenFile* open_file(int16_t fnum) {
    if (fnum < 0 || fnum >= MAX_FILES || files[fnum].kind == Kind::FREE) return nullptr;
    return &files[fnum];
}

int16_t file_number(const OpenFile& f) { return static_cast<int16_t>(&f - files); }

OpenFile* free_slot() {
    for (OpenFile& f : files)
        if (f.kind == Kind::FREE) return &f;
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
    if (slot.kind == Kind::TERMINAL) return; // written line by line
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        slot.block_limit = PIPE_BUF;
        return;
    }
    slot.hold_signals = S_ISREG(st.st_mode);
    slot.large.reset(new (std::nothrow) char[LARGE_BLOCK_BYTES]);
    if (slot.large) {
        slot.block = slot.large.get();
        slot.block_limit = LARGE_BLOCK_BYTES;
    }
}

} // namespace

void install(OpenFile& slot, Kind kind, int fd, int16_t device, int16_t filecode, int16_t* filenum) {
    const int16_t index = file_number(slot);
    slot = OpenFile{};
    slot.block = blocks[index];
    slot.block_limit = BLOCK_BYTES;
    slot.kind = kind;
    slot.fd = fd;
    slot.typeinfo[TYPEINFO_DEVICE_TYPE] = device;
    slot.typeinfo[TYPEINFO_FILE_CODE] = filecode;
    if (is_writer(kind)) set_up_writer(slot);
    *filenum = index;
}

off_t bytes_to_read(const struct stat& st) {
    for (const OpenFile& f : files)
        if (is_writer(f.kind) && f.dev == st.st_dev && f.ino == st.st_ino)
            return std::min(st.st_size, f.size_at_open);
    return st.st_size == 0 ? std::numeric_limits<off_t>::max() : st.st_size;
}

int16_t close_file(OpenFile& f) {
    if (f.kind == Kind::EDIT_READER) note_reader_closed(f);
    const int16_t error = f.end > 0 && is_writer(f.kind) ? flush(f) : 0;
    if (!f.borrowed_fd) close(f.fd);
    f = OpenFile{};
    return error;
}

void reset_files() {
    for (OpenFile& f : files) {
        if (f.kind != Kind::FREE && !f.borrowed_fd) close(f.fd);
        f = OpenFile{};
    }
}

} // namespace host

int16_t FILE_GETINFO_(int16_t filenum, int16_t* lasterror, int16_t* typeinfo) {
    const host::OpenFile* f = host::open_file(filenum);
    if (f == nullptr) return fserr::NOT_OPEN;
    if (lasterror != nullptr) *lasterror = f->lasterror;
    if (typeinfo != nullptr) std::memcpy(typeinfo, f->typeinfo, sizeof f->typeinfo);
    return 0;
}

int16_t CLOSEEDIT(int16_t filenum) {
    host::OpenFile* f = host::open_file(filenum);
    if (f == nullptr) return fserr::NOT_OPEN;
    if (!host::is_edit(f->kind)) return fserr::NOT_EDIT_FILE;
    return host::close_file(*f);
}

int16_t CLOSEEDIT_(int16_t filenum) { return CLOSEEDIT(filenum); }

void CLOSEALLEDIT() {
    for (host::OpenFile& f : host::all_files())
        if (host::is_edit(f.kind)) host::close_file(f);
}
