// The table of open files: entries, file numbers and closing. The EDIT close
// procedures and FILE_GETINFO_ answer from it.
#include "platform/file_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/block_writing.h"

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

OpenFile* free_slot() {
    for (OpenFile& f : files)
        if (f.kind == Kind::FREE) return &f;
    return nullptr;
}

void install(OpenFile& slot, Kind kind, int fd, int16_t device, int16_t filecode, int16_t* filenum) {
    const auto index = static_cast<int16_t>(&slot - files);
    slot = OpenFile{};
    slot.block = blocks[index];
    slot.kind = kind;
    slot.fd = fd;
    slot.typeinfo[TYPEINFO_DEVICE_TYPE] = device;
    slot.typeinfo[TYPEINFO_FILE_CODE] = filecode;
    struct stat st;
    if (is_writer(kind) && fstat(fd, &st) == 0) {
        slot.dev = st.st_dev;
        slot.ino = st.st_ino;
    }
    *filenum = index;
}

int16_t close_file(OpenFile& f) {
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
