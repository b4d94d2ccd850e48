// Inside the stand-in: the table of open files that the file procedures
// share, each open file with one block of the file's bytes. Nothing outside
// platform/ includes this file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/guardian.h"

namespace platform {

constexpr int kMaxFiles = 16;
// A reader's block: room for the longest line and a read of at least 96 KiB
// behind it.
constexpr size_t kBlockBytes = 128 * 1024;
// A writer's block for files and devices: the file system's cost is per
// call, so few large writes (the bench row "system calls, stdout > new file"
// of bench/system_calls.py counts them).
constexpr size_t kLargeBlockBytes = 1024 * 1024;
// A writer's block for a pipe, a FIFO or a socket, handed over as whole-line
// pieces of at most PIPE_BUF bytes written back to back: a reader on the same
// core then runs once a block, not once a piece. Three quarters of the 64 KiB
// that a pipe holds by default (a page a piece), so that a reader on another
// core empties it before the next block, which a block of 64 KiB would wait
// for each time (the bench rows "stdout piped to cat > /dev/null").
constexpr size_t kPipeBlockBytes = 48 * 1024;

// kSink: a writer in the home terminal's place that hands nothing to the
// host, when the host's code asks for one.
enum class OpenFileKind : uint8_t { kFree, kEditReader, kEditWriter, kStream, kTerminal, kSink };

struct OpenFile {
    char* block = nullptr;         // this open file's block of the file's bytes
    std::unique_ptr<char[]> large; // a writer's large block, when it has one
    size_t block_limit = 0;        // bytes of whole lines that one write hands over
    OpenFileKind kind = OpenFileKind::kFree;
    bool hold_signals = false;  // writer: a regular file, written with signals held off
    bool in_pieces = false;     // writer: a pipe, FIFO or socket, written in pieces
    bool ends_old_line = false; // writer: a stream appended to a regular file (>>),
                                //   its old last line not yet looked at
    bool rooms = false;         // writer: the host's rooms' on standard output,
                                //   whose lost write is theirs to tell
    bool borrowed_fd = false;   // standard output, never closed
    bool host_at_end = false;   // reader: nothing more to read from the host
    bool empty_at_open = false; // reader: reported empty, read to its end
    int fd = -1;
    int16_t last_error = 0;
    int16_t type_info[kTypeInfoWords] = {};
    int16_t lost = 0;       // writer: the error of its lost hand-over, kept
    size_t begin = 0;       // reader: first unread byte of the block
    size_t end = 0;         // end of the bytes in the block
    off_t unread = 0;       // reader: bytes of the file as opened not yet read
    off_t read_in = 0;      // reader: bytes read from the host
    int32_t lines = 0;      // reader: lines delivered
    uint32_t opened = 0;    // the order of the opens of a run
    dev_t dev = 0;          // writer: its host file, known again when
    ino_t ino = 0;          //   that file is opened as a command file,
    off_t size_at_open = 0; //   which then reads only what it held
};

inline bool is_edit(OpenFileKind kind) {
    return kind == OpenFileKind::kEditReader || kind == OpenFileKind::kEditWriter;
}
inline bool is_writer(OpenFileKind kind) { return kind != OpenFileKind::kFree && kind != OpenFileKind::kEditReader; }

// Every open file of the table, free ones too.
std::span<OpenFile> all_files();
// The open file of a file number; null for a number that names none.
OpenFile* open_file(int16_t file_number);
// A free open file; null when the table is full.
OpenFile* free_open_file();
// The file number of an open file.
int16_t file_number_of(const OpenFile& f);
// Takes `f` for the host file `fd` with `block`, kBlockBytes bytes, as its
// own block: a writer as take_open_file below sets one up, for an open file
// that has no file number.
void take_host_file(OpenFile& f, OpenFileKind kind, int fd, char* block);
// Takes `f` for the host file `fd` and gives its file number. A writer's
// blocks follow what fd is: for a pipe, FIFO or socket, blocks of
// kPipeBlockBytes written as whole lines of at most PIPE_BUF bytes a write,
// which are never torn or merged; large blocks otherwise.
void take_open_file(OpenFile& f, OpenFileKind kind, int fd, int16_t device, int16_t file_code, int16_t* file_number);
// Hands over what a writer still holds, closes the host file (standard
// output stays open) and frees the open file.
int16_t close_open_file(OpenFile& f);
// The bytes that a command file of status `st` reads: what a writer's host
// file held when it was opened, when `st` is that file, even none; all of a
// file that the host reports as empty (a pseudo-file under /proc); else the
// size in `st`.
off_t bytes_to_read(const struct stat& st);
// Frees every open file, as at the start of a run.
void reset_files();

} // namespace platform
