// EDIT reading: a command file read as it stood when it was opened, in blocks
// of at least 96 KiB, each line taken out of the block without a system call.
// READEDIT reads through here.
#include "files/edit_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/line_take.h"
#include "files/lookup.h"
#include "platform/errors.h"

namespace platform {

namespace {

// An EDIT line's record number is its line number in thousandths.
constexpr int32_t kRecordStep = 1000;

// A file that shrank ends where it ends now, at its last whole line: an
// unended piece read before it shrank is no line that it held. It is its
// last line where the file is still as long as what was read of it, and in
// a file that the host reported empty at its open (a pseudo-file under
// /proc), which is read to its end. Looked at once, at the file's end.
void drop_piece_never_held(OpenFile& f) {
    struct stat st;
    if (f.empty_at_open || f.end == f.begin) return;
    if (fstat(f.fd, &st) != 0 || st.st_size < f.read_in) f.end = f.begin;
}

// Moves the unread bytes to the block's start and reads behind them, never
// past the bytes that the file is read to (its size when it was opened, for
// most files). At the host's end the last line gets the LF that it lacks,
// and then the file ends (1). A block without an LF holds more than any
// reader's limit (21).
int16_t refill(OpenFile& f) {
    const size_t unread = f.end - f.begin;
    if (unread == kBlockBytes) return file_error::kIllegalCount;
    std::memmove(f.block, f.block + f.begin, unread);
    f.begin = 0;
    f.end = unread;
    if (f.host_at_end) {
        if (unread == 0) return file_error::kEndOfFile;
        f.block[f.end++] = '\n';
        return 0;
    }
    const size_t room = kBlockBytes - f.end;
    const size_t wanted = f.unread < static_cast<off_t>(room) ? static_cast<size_t>(f.unread) : room;
    ssize_t got;
    do got = read(f.fd, f.block + f.end, wanted);
    while (got < 0 && errno == EINTR);
    if (got < 0) return platform::error_of(errno);
    f.end += static_cast<size_t>(got);
    f.unread -= got;
    f.read_in += got;
    f.host_at_end = f.unread == 0 || got == 0;
    if (got == 0) drop_piece_never_held(f);
    return 0;
}

// The next line without its LF and a CR before it: taken in one pass where
// the block's bytes allow it, else looked for first and then moved.
int16_t read_line(OpenFile& f, int32_t* record_number, char* buffer, int16_t max_length, int16_t* length) {
    TakenLine taken = take_line(f.block + f.begin, f.block + f.end, buffer, max_length);
    if (!taken.taken) {
        const void* lf;
        while ((lf = std::memchr(f.block + f.begin, '\n', f.end - f.begin)) == nullptr)
            if (const int16_t result = refill(f)) return result;
        const char* line = f.block + f.begin;
        const auto next = static_cast<size_t>(static_cast<const char*>(lf) + 1 - line);
        size_t bytes = next - 1;
        if (bytes > 0 && line[bytes - 1] == '\r') --bytes;
        if (static_cast<ptrdiff_t>(bytes) > max_length) return file_error::kIllegalCount;
        std::memcpy(buffer, line, bytes);
        taken = {true, static_cast<int16_t>(bytes), next};
    }
    *length = taken.length;
    f.begin += taken.next;
    ++f.lines;
    if (record_number != nullptr) *record_number = f.lines * kRecordStep;
    return 0;
}

} // namespace

int16_t open_edit_for_reading(OpenFile& f, const std::string& path, int16_t* file_number) {
    int fd;
    struct stat st;
    if (const int16_t error = platform::open_regular(path, O_RDONLY, fd, st)) return error;
    take_open_file(f, OpenFileKind::kEditReader, fd, kDeviceDisk, kFileCodeEdit, file_number);
    // A file that OUT writes reads as it stood when OUT was opened: the run's
    // own lines never come back in. One that the host reports as empty is
    // read as cat reads it, to its end.
    f.unread = bytes_to_read(st);
    f.host_at_end = f.unread == 0;
    f.empty_at_open = st.st_size == 0;
    return 0;
}

} // namespace platform

int16_t READEDIT(int16_t file_number, int32_t* record_number, char* buffer, int16_t max_length, int16_t* length) {
    platform::OpenFile* f = platform::open_file(file_number);
    if (f == nullptr) return file_error::kNotOpen;
    if (f->kind != platform::OpenFileKind::kEditReader) return f->last_error = file_error::kNotEditFile;
    return f->last_error = platform::read_line(*f, record_number, buffer, max_length, length);
}
