// Block writing: whole lines gathered in a writer's block and handed to the
// host in one write, appended at the file's end, so that lines of two runs
// never tear and a killed run leaves whole lines behind. WRITEX and
// WRITEEDIT write through here.
#include "files/block_writing.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "files/lookup.h"
#include "platform/errors.h"
#include "platform/host_writes.h"
#include "platform/signals_held_off.h"
#include "process/break_key.h"

namespace platform {

namespace {

int lost_write = 0; // errno of the first hand-over that lost lines

// The bytes as whole lines of at most PIPE_BUF bytes a write, back to back:
// each piece ends with the last LF within PIPE_BUF bytes of its start, or with
// the LF of a longer line. The first failure stops the rest.
int write_pieces(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const size_t most = std::min<size_t>(count, PIPE_BUF);
        const void* lf = memrchr(bytes, '\n', most);
        if (lf == nullptr) lf = std::memchr(bytes + most, '\n', count - most);
        const auto piece = static_cast<size_t>(static_cast<const char*>(lf) + 1 - bytes);
        if (const int failure = platform::write_all(fd, bytes, piece)) return failure;
        bytes += piece;
        count -= piece;
    }
    return 0;
}

// An old last line without its LF gets it before new lines follow it.
int end_unended_line(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    char last = '\n';
    if (st.st_size > 0 && pread(fd, &last, 1, st.st_size - 1) < 0) return errno;
    return last == '\n' ? 0 : write_all(fd, "\n", 1);
}

// The last byte of the regular file `fd`, read through a second open of
// its file, as a shell's >> opens it for writing only; LF where it has none
// or where it cannot be read.
char last_byte_of_written_only(int fd) {
    struct stat st;
    char last = '\n';
    if (fstat(fd, &st) != 0 || st.st_size == 0) return last;
    const int reader = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) return last;
    if (pread(reader, &last, 1, st.st_size - 1) != 1) last = '\n';
    close(reader);
    return last;
}

// A stream appended to a regular file (>>) has its old last line ended once,
// before its first line: old and new lines never merge. No lock: it stays a
// stream; and a file that cannot be looked at still gets its lines.
int end_old_line(OpenFile& f) {
    if (!f.ends_old_line || f.end == 0) return 0;
    f.ends_old_line = false;
    return last_byte_of_written_only(f.fd) == '\n' ? 0 : write_all(f.fd, "\n", 1);
}

// The ending signals are held off while a block goes to a regular file, so
// that they land between blocks and the file ends with a whole line.
int write_held_off(OpenFile& f) {
    const SignalsHeldOff held;
    if (const int failure = end_old_line(f)) return failure;
    return write_all(f.fd, f.block, f.end);
}

// Never held off while waiting on a pipe: Ctrl-C must stay useful there.
int write_block(OpenFile& f) {
    if (f.kind == OpenFileKind::kSink) return 0;
    if (f.in_pieces) return write_pieces(f.fd, f.block, f.end);
    if (!f.hold_signals) return write_all(f.fd, f.block, f.end);
    return write_held_off(f);
}

// Hands the block to an EDIT file. Runs that append to one file take turns,
// so that only the first of them ends an old last line; signals are held off
// once the turn is taken, not while waiting for it.
int append_block(OpenFile& f) {
    flock(f.fd, LOCK_EX);
    int failure;
    {
        const SignalsHeldOff held;
        failure = end_unended_line(f.fd);
        if (failure == 0) failure = write_all(f.fd, f.block, f.end);
    }
    flock(f.fd, LOCK_UN);
    return failure;
}

// As `cat` stops: a file that lost lines gets no later ones, which would
// leave a hole of missing lines when space comes back. A block limit of 0
// sends each later line to the flush, which refuses it; the line's own path
// stays as short.
int16_t keep_lost(OpenFile& f, int failure) {
    if (lost_write == 0 && !f.rooms) lost_write = failure;
    f.lost = platform::error_of(failure);
    f.block_limit = 0;
    return f.lost;
}

} // namespace

// Lines that the host refuses are gone; the stop then says so. A reader that
// has gone away is no such loss: SIGPIPE ends the run. The kept error comes
// first, for an EDIT writer's hand-over locks, stats and reads even when its
// block is empty.
int16_t flush(OpenFile& f) {
    if (f.lost != 0) {
        f.end = 0;
        return f.lost;
    }
    const int failure = f.kind == OpenFileKind::kEditWriter ? append_block(f) : write_block(f);
    f.end = 0;
    if (failure == 0) return 0;
    if (failure == EPIPE) return platform::error_of(failure);
    return keep_lost(f, failure);
}

void flush_all() {
    for (OpenFile& f : all_files())
        if (is_writer(f.kind) && f.end > 0) flush(f);
}

int first_lost_write() { return lost_write; }

void reset_writing() { lost_write = 0; }

namespace {

void add_to_block(OpenFile& f, const char* line, int16_t count) {
    const size_t bytes = static_cast<size_t>(count);
    char* const at = f.block + f.end;
    std::memcpy(at, line, bytes);
    at[bytes] = '\n';
    f.end += bytes + 1;
}

// A terminal's line goes out at once, unless a BREAK answers it.
int16_t write_terminal_line(OpenFile& f, const char* line, int16_t count) {
    if (take_break()) return file_error::kBreakOnTerminal;
    add_to_block(f, line, count);
    return flush(f);
}

} // namespace

int16_t write_line(OpenFile& f, const char* line, int16_t count) {
    if (count < 0) return file_error::kIllegalCount;
    if (f.kind == OpenFileKind::kTerminal) return write_terminal_line(f, line, count);
    if (f.end + static_cast<size_t>(count) + 1 > f.block_limit)
        if (const int16_t error = flush(f)) return error;
    add_to_block(f, line, count);
    return 0;
}

} // namespace platform

int16_t WRITEX(int16_t file_number, const char* buffer, int16_t count) {
    platform::OpenFile* f = platform::open_file(file_number);
    if (f == nullptr) return file_error::kNotOpen;
    if (!platform::is_writer(f->kind)) return f->last_error = file_error::kNotEditFile;
    return f->last_error = platform::write_line(*f, buffer, count);
}

int16_t WRITEEDIT(int16_t file_number, int32_t record_number, const char* buffer, int16_t length) {
    platform::OpenFile* f = platform::open_file(file_number);
    if (f == nullptr) return file_error::kNotOpen;
    // Lines are only ever appended: no existing line is replaced.
    if (f->kind != platform::OpenFileKind::kEditWriter || record_number != kAfterLastLine)
        return f->last_error = file_error::kNotEditFile;
    return f->last_error = platform::write_line(*f, buffer, length);
}
