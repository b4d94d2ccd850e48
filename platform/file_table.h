// Inside the stand-in: the table of open files that the file procedures
// share, each entry with one block of the file's bytes. Nothing outside
// platform/ includes this file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/guardian.h"

namespace host {

constexpr int MAX_FILES = 16;
// Room for the longest line and a read or write of at least 64 KiB behind it.
constexpr size_t BLOCK_BYTES = 128 * 1024;

enum class Kind : uint8_t { FREE, EDIT_READER, EDIT_WRITER, STREAM, TERMINAL };

struct OpenFile {
    char* block = nullptr;         // this entry's block of the file's bytes
    Kind kind = Kind::FREE;
    bool borrowed_fd = false;      // standard output, never closed
    bool host_at_end = false;      // reader: nothing more to read from the host
    int fd = -1;
    int16_t lasterror = 0;
    int16_t typeinfo[TYPEINFO_WORDS] = {};
    size_t begin = 0;              // reader: first unread byte of the block
    size_t end = 0;                // end of the bytes in the block
    off_t unread = 0;              // reader: bytes of the file as opened not yet read
    int32_t lines = 0;             // reader: lines delivered
    dev_t dev = 0;                 // writer: its host file, known again when
    ino_t ino = 0;                 //   that file is opened as a command file
};

inline bool is_edit(Kind kind) { return kind == Kind::EDIT_READER || kind == Kind::EDIT_WRITER; }
inline bool is_writer(Kind kind) { return kind != Kind::FREE && kind != Kind::EDIT_READER; }

// Every entry, free ones too.
std::span<OpenFile> all_files();
// The open file of a file number; null for a number that names none.
OpenFile* open_file(int16_t fnum);
// A free entry; null when the table is full.
OpenFile* free_slot();
// Takes `slot` for the host file `fd` and gives its file number.
void install(OpenFile& slot, Kind kind, int fd, int16_t device, int16_t filecode, int16_t* filenum);
// Hands over what a writer still holds, closes the host file (standard
// output stays open) and frees the entry.
int16_t close_file(OpenFile& f);
// Frees every entry, as at the start of a run.
void reset_files();

} // namespace host
