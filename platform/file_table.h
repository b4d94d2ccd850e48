// Inside the stand-in: the table of open files that the file procedures
// share, each entry with one block of the file's bytes. Nothing outside
// platform/ includes this file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/guardian.h"

namespace host {

constexpr int kMaxFiles = 16;
// A reader's block: room for the longest line and a read of at least 96 KiB
// behind it.
constexpr size_t kBlockBytes = 128 * 1024;
// A writer's block for files and devices: the file system's cost is per
// call, so few large writes. The bench row "system calls, stdout > new file"
// (bench/system_calls.py): 109 writes of 1023 to 1024 KiB on its 2 M-line
// tree, where blocks of 128 KiB made 627 (9ed5e10).
constexpr size_t kLargeBlockBytes = 1024 * 1024;
// A writer's block for a pipe, a FIFO or a socket, handed over as whole-line
// pieces of at most PIPE_BUF bytes written back to back: a reader on the same
// core then runs once a block, not once a piece. Three quarters of the 64 KiB
// that a pipe holds by default (a page a piece), so that a reader on another
// core empties it before the next block, which a block of 64 KiB would wait
// for each time (the bench rows "stdout piped to cat > /dev/null").
constexpr size_t kPipeBlockBytes = 48 * 1024;

// kSink: the home terminal's place under --tree and --files, a writer that
// hands nothing to the host.
enum class SlotUse : uint8_t { kFree, kEditReader, kEditWriter, kStream, kTerminal, kSink };

// 128 bytes an entry: a file number's entry is then found by a shift (some
// 6 instructions a listed line).
struct alignas(128) OpenFile {
    char* block = nullptr;         // this entry's block of the file's bytes
    std::unique_ptr<char[]> large; // a writer's large block, when it has one
    size_t block_limit = 0;        // bytes of whole lines that one write hands over
    SlotUse kind = SlotUse::kFree;
    bool hold_signals = false;     // writer: a regular file, written with signals held off
    bool in_pieces = false;        // writer: a pipe, FIFO or socket, written in pieces
    bool borrowed_fd = false;      // standard output, never closed
    bool host_at_end = false;      // reader: nothing more to read from the host
    int fd = -1;
    int16_t last_error = 0;
    int16_t type_info[kTypeInfoWords] = {};
    int16_t lost = 0;              // writer: the error of its lost hand-over, kept
    size_t begin = 0;              // reader: first unread byte of the block
    size_t end = 0;                // end of the bytes in the block
    off_t unread = 0;              // reader: bytes of the file as opened not yet read
    int32_t lines = 0;             // reader: lines delivered
    dev_t dev = 0;                 // writer: its host file, known again when
    ino_t ino = 0;                 //   that file is opened as a command file,
    off_t size_at_open = 0;        //   which then reads only what it held
};

inline bool is_edit(SlotUse kind) { return kind == SlotUse::kEditReader || kind == SlotUse::kEditWriter; }
inline bool is_writer(SlotUse kind) { return kind != SlotUse::kFree && kind != SlotUse::kEditReader; }

// Every entry, free ones too.
std::span<OpenFile> all_files();
// The open file of a file number; null for a number that names none.
OpenFile* open_file(int16_t file_number);
// A free entry; null when the table is full.
OpenFile* free_slot();
// The file number of an entry.
int16_t file_number_of(const OpenFile& f);
// Takes `slot` for the host file `fd` and gives its file number. A writer's
// blocks follow what fd is: for a pipe, FIFO or socket, blocks of
// kPipeBlockBytes written as whole lines of at most PIPE_BUF bytes a write,
// which are never torn or merged; large blocks otherwise.
void take_slot(OpenFile& slot, SlotUse kind, int fd, int16_t device, int16_t file_code, int16_t* file_number);
// Hands over what a writer still holds, closes the host file (standard
// output stays open) and frees the entry.
int16_t close_entry(OpenFile& f);
// The bytes that a command file of status `st` reads: what a writer's host
// file held when it was opened, when `st` is that file, even none; all of a
// file that the host reports as empty (a pseudo-file under /proc); else the
// size in `st`.
off_t bytes_to_read(const struct stat& st);
// Frees every entry, as at the start of a run.
void reset_files();

} // namespace host
