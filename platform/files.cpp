// The file procedures: a table of open files, each with one block buffer.
// Readers take EDIT lines out of their block; writers gather whole lines in it
// and hand it to the host in one write, appended at the file's end, so that
// lines of two runs never tear and a killed run leaves whole lines behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/guardian.h"
#include "platform/host.h"
#include "platform/hostfs.h"
#include "platform/line_take.h"

namespace {

constexpr int MAX_FILES = 16;
// Room for the longest line and a read or write of at least 64 KiB behind it.
constexpr size_t BLOCK_BYTES = 128 * 1024;
// An EDIT line's record number is its line number in thousandths.
constexpr int32_t RECORD_STEP = 1000;

// Device types besides the disk and the terminal.
constexpr int16_t DEVICE_PROCESS = 0; // a stream: a pipe, FIFO or device
constexpr int16_t DEVICE_PRINTER = 5; // a spooler job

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

OpenFile files[MAX_FILES];
char blocks[MAX_FILES][BLOCK_BYTES];

volatile sig_atomic_t break_pressed = 0;
int out_failure = 0; // errno of the first write that lost lines

OpenFile* open_file(int16_t fnum) {
    if (fnum < 0 || fnum >= MAX_FILES || files[fnum].kind == Kind::FREE) return nullptr;
    return &files[fnum];
}

bool is_edit(Kind kind) { return kind == Kind::EDIT_READER || kind == Kind::EDIT_WRITER; }
bool is_writer(Kind kind) { return kind != Kind::FREE && kind != Kind::EDIT_READER; }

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

// --- Writing ----------------------------------------------------------------

int write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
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

// Hands the block to an EDIT file. Runs that append to one file take turns,
// so that only the first of them ends an old last line.
int append_block(OpenFile& f) {
    flock(f.fd, LOCK_EX);
    int failure = end_unended_line(f.fd);
    if (failure == 0) failure = write_all(f.fd, f.block, f.end);
    flock(f.fd, LOCK_UN);
    return failure;
}

// Hands the block to the host. Lines that it refuses are gone; the stop then
// says so. A reader that has gone away is no such loss: SIGPIPE ends the run.
// Out of line, as refill: once a block, it would crowd every line's write.
[[gnu::noinline]] int16_t flush(OpenFile& f) {
    const int failure = f.kind == Kind::EDIT_WRITER ? append_block(f) : write_all(f.fd, f.block, f.end);
    f.end = 0;
    if (failure == 0) return 0;
    if (failure != EPIPE && out_failure == 0) out_failure = failure;
    return hostfs::error_of(failure);
}

// Before its host file is opened as a command file, a writer hands over its
// lines, so that the file holds every line listed before; true when one did.
bool flush_writers_of(const struct stat& st) {
    bool flushed = false;
    for (OpenFile& f : files)
        if (is_writer(f.kind) && f.end > 0 && f.dev == st.st_dev && f.ino == st.st_ino) {
            flush(f);
            flushed = true;
        }
    return flushed;
}

void flush_all() {
    for (OpenFile& f : files)
        if (is_writer(f.kind) && f.end > 0) flush(f);
}

int16_t write_line(OpenFile& f, const char* line, int16_t count) {
    if (count < 0) return fserr::ILLEGAL_COUNT;
    if (f.kind == Kind::TERMINAL && break_pressed) {
        break_pressed = 0;
        return fserr::BREAK_ON_TERMINAL;
    }
    if (f.end + static_cast<size_t>(count) + 1 > BLOCK_BYTES)
        if (const int16_t error = flush(f)) return error;
    std::memcpy(f.block + f.end, line, static_cast<size_t>(count));
    f.end += static_cast<size_t>(count);
    f.block[f.end++] = '\n';
    return f.kind == Kind::TERMINAL ? flush(f) : 0;
}

// --- Reading ----------------------------------------------------------------

// Moves the unread bytes to the block's start and reads behind them, never
// past the size that the file had when it was opened. At the host's end the
// last line gets the LF that it lacks, and then the file ends (1). A block
// without an LF holds more than any reader's limit (21).
[[gnu::noinline]] int16_t refill(OpenFile& f) {
    const size_t unread = f.end - f.begin;
    if (unread == BLOCK_BYTES) return fserr::ILLEGAL_COUNT;
    std::memmove(f.block, f.block + f.begin, unread);
    f.begin = 0;
    f.end = unread;
    if (f.host_at_end) {
        if (unread == 0) return fserr::END_OF_FILE;
        f.block[f.end++] = '\n';
        return 0;
    }
    const size_t room = BLOCK_BYTES - f.end;
    const size_t wanted = f.unread < static_cast<off_t>(room) ? static_cast<size_t>(f.unread) : room;
    ssize_t got;
    do got = read(f.fd, f.block + f.end, wanted);
    while (got < 0 && errno == EINTR);
    if (got < 0) return hostfs::error_of(errno);
    f.end += static_cast<size_t>(got);
    f.unread -= got;
    // A file that shrank ends where it ends now.
    f.host_at_end = f.unread == 0 || got == 0;
    return 0;
}

// The next line without its LF and a CR before it: taken in one pass where
// the block's bytes allow it, else looked for first and then moved.
int16_t read_line(OpenFile& f, int32_t* recordnumber, char* buffer, int16_t maxlen, int16_t* length) {
    TakenLine taken = take_line(f.block + f.begin, f.block + f.end, buffer, maxlen);
    if (!taken.taken) {
        const void* lf;
        while ((lf = std::memchr(f.block + f.begin, '\n', f.end - f.begin)) == nullptr)
            if (const int16_t result = refill(f)) return result;
        const char* line = f.block + f.begin;
        const auto next = static_cast<size_t>(static_cast<const char*>(lf) + 1 - line);
        size_t bytes = next - 1;
        if (bytes > 0 && line[bytes - 1] == '\r') --bytes;
        if (static_cast<ptrdiff_t>(bytes) > maxlen) return fserr::ILLEGAL_COUNT;
        std::memcpy(buffer, line, bytes);
        taken = {true, static_cast<int16_t>(bytes), next};
    }
    *length = taken.length;
    f.begin += taken.next;
    ++f.lines;
    if (recordnumber != nullptr) *recordnumber = f.lines * RECORD_STEP;
    return 0;
}

// --- Opening ----------------------------------------------------------------

int16_t parse(const char* name, int16_t length, host::Name& parts) {
    if (const int16_t error = host::parse_name(name, length, parts)) return error;
    host::complete_name(parts);
    return 0;
}

bool is_terminal(const host::Name& name) {
    return name.process && name.volume == host::HOME_TERMINAL && name.subvolume.empty();
}

bool is_spooler(const host::Name& name) { return name.process && name.volume == host::SPOOLER; }

// The error of a process name where a disk file is wanted: the terminal and
// the spooler are not EDIT files, other processes do not exist here.
int16_t not_a_disk_file(const host::Name& name) {
    return is_terminal(name) || is_spooler(name) ? fserr::NOT_EDIT_FILE : fserr::NO_SUCH_DEVICE;
}

int16_t terminal_device() { return isatty(STDOUT_FILENO) ? DEVICE_TERMINAL : DEVICE_PROCESS; }

int16_t disk_device(mode_t mode) {
    return S_ISREG(mode) || S_ISDIR(mode) ? DEVICE_DISK : DEVICE_PROCESS;
}

// 0 for a regular file; a directory, FIFO or device is never opened as an
// EDIT file, so that nothing waits on it.
int16_t check_regular(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return hostfs::error_of(errno);
    return S_ISREG(st.st_mode) ? 0 : fserr::NOT_EDIT_FILE;
}

// Opens a regular file without ever waiting (O_NONBLOCK does nothing to a
// regular file), and checks the type again on the open file.
int16_t open_regular(const std::string& path, int flags, int& fd, struct stat& st) {
    fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return hostfs::error_of(errno);
    int16_t error = 0;
    if (fstat(fd, &st) != 0) error = hostfs::error_of(errno);
    else if (!S_ISREG(st.st_mode)) error = fserr::NOT_EDIT_FILE;
    if (error != 0) close(fd);
    return error;
}

int16_t open_reader(OpenFile& slot, const std::string& path, int16_t* filenum) {
    if (const int16_t error = check_regular(path)) return error;
    int fd;
    struct stat st;
    if (const int16_t error = open_regular(path, O_RDONLY, fd, st)) return error;
    if (flush_writers_of(st) && fstat(fd, &st) != 0) {
        const int16_t error = hostfs::error_of(errno);
        close(fd);
        return error;
    }
    install(slot, Kind::EDIT_READER, fd, DEVICE_DISK, FILECODE_EDIT, filenum);
    slot.unread = st.st_size;
    slot.host_at_end = st.st_size == 0;
    return 0;
}

// Appends to a regular file.
int16_t open_writer(OpenFile& slot, const std::string& path, bool create, int16_t* filenum) {
    if (!create)
        if (const int16_t error = check_regular(path)) return error;
    int fd;
    struct stat st;
    if (const int16_t error = open_regular(path, O_RDWR | O_APPEND | (create ? O_CREAT : 0), fd, st))
        return error;
    install(slot, Kind::EDIT_WRITER, fd, DEVICE_DISK, FILECODE_EDIT, filenum);
    return 0;
}

// A FIFO or device: a FIFO without a reader is refused rather than waited on.
int16_t open_stream(OpenFile& slot, const std::string& path, int16_t* filenum) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return hostfs::error_of(errno);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    install(slot, Kind::STREAM, fd, DEVICE_PROCESS, 0, filenum);
    return 0;
}

void on_break(int) { break_pressed = 1; }

void catch_break() {
    struct sigaction action = {};
    action.sa_handler = on_break;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

int16_t open_terminal(OpenFile& slot, int16_t* filenum) {
    const bool tty = isatty(STDOUT_FILENO);
    if (tty) catch_break();
    install(slot, tty ? Kind::TERMINAL : Kind::STREAM, STDOUT_FILENO,
            tty ? DEVICE_TERMINAL : DEVICE_PROCESS, 0, filenum);
    slot.borrowed_fd = true;
    return 0;
}

int16_t open_spool_job(OpenFile& slot, const std::string& location, int16_t* filenum) {
    int fd;
    if (const int16_t error = hostfs::create_spool_job(location, fd)) return error;
    install(slot, Kind::STREAM, fd, DEVICE_PRINTER, 0, filenum);
    return 0;
}

int16_t open_disk_file(OpenFile& slot, const host::Name& name, int16_t* filenum) {
    std::string path;
    if (const int16_t error = hostfs::find_file(name, path)) return error;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return hostfs::error_of(errno);
    if (S_ISDIR(st.st_mode)) return fserr::NOT_EDIT_FILE;
    if (S_ISREG(st.st_mode)) return open_writer(slot, path, false, filenum);
    return open_stream(slot, path, filenum);
}

int16_t open_edit_for_writing(OpenFile& slot, const host::Name& name, int16_t* filenum) {
    std::string path;
    const int16_t error = hostfs::file_for_writing(name, path);
    if (error != 0 && error != fserr::NO_SUCH_FILE) return error;
    return open_writer(slot, path, error == fserr::NO_SUCH_FILE, filenum);
}

int16_t open_edit_for_reading(OpenFile& slot, const host::Name& name, int16_t* filenum) {
    std::string path;
    if (const int16_t error = hostfs::find_file(name, path)) return error;
    return open_reader(slot, path, filenum);
}

int16_t close_file(OpenFile& f) {
    const int16_t error = f.end > 0 && is_writer(f.kind) ? flush(f) : 0;
    if (!f.borrowed_fd) close(f.fd);
    f = OpenFile{};
    return error;
}

void say_on_stderr(const char* text, size_t length) {
    char lf = '\n';
    iovec line[2] = {{const_cast<char*>(text), length}, {&lf, 1}};
    writev(STDERR_FILENO, line, 2);
}

} // namespace

int16_t FILE_GETINFOBYNAME_(const char* name, int16_t length, int16_t* typeinfo) {
    host::Name parts;
    if (const int16_t error = parse(name, length, parts)) return error;
    int16_t device = DEVICE_PROCESS;
    int16_t filecode = 0;
    if (is_terminal(parts)) {
        device = terminal_device();
    } else if (is_spooler(parts)) {
        device = DEVICE_PRINTER;
    } else if (parts.process) {
        return fserr::NO_SUCH_DEVICE;
    } else {
        std::string path;
        if (const int16_t error = hostfs::find_file(parts, path)) return error;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return hostfs::error_of(errno);
        device = disk_device(st.st_mode);
        filecode = S_ISREG(st.st_mode) ? FILECODE_EDIT : 0;
    }
    if (typeinfo != nullptr) {
        std::memset(typeinfo, 0, TYPEINFO_WORDS * sizeof *typeinfo);
        typeinfo[TYPEINFO_DEVICE_TYPE] = device;
        typeinfo[TYPEINFO_FILE_CODE] = filecode;
    }
    return 0;
}

int16_t FILE_OPEN_(const char* name, int16_t length, int16_t* filenum) {
    *filenum = -1;
    host::Name parts;
    if (const int16_t error = parse(name, length, parts)) return error;
    OpenFile* slot = free_slot();
    if (slot == nullptr) return fserr::TOO_MANY_FILES;
    if (is_terminal(parts)) return open_terminal(*slot, filenum);
    if (is_spooler(parts)) return open_spool_job(*slot, parts.subvolume, filenum);
    if (parts.process) return fserr::NO_SUCH_DEVICE;
    return open_disk_file(*slot, parts, filenum);
}

int16_t FILE_GETINFO_(int16_t filenum, int16_t* lasterror, int16_t* typeinfo) {
    const OpenFile* f = open_file(filenum);
    if (f == nullptr) return fserr::NOT_OPEN;
    if (lasterror != nullptr) *lasterror = f->lasterror;
    if (typeinfo != nullptr) std::memcpy(typeinfo, f->typeinfo, sizeof f->typeinfo);
    return 0;
}

int16_t WRITEX(int16_t filenum, const char* buffer, int16_t count) {
    OpenFile* f = open_file(filenum);
    if (f == nullptr) return fserr::NOT_OPEN;
    if (!is_writer(f->kind)) return f->lasterror = fserr::NOT_EDIT_FILE;
    return f->lasterror = write_line(*f, buffer, count);
}

int16_t OPENEDIT_(const char* name, int16_t length, int16_t* filenum, const int16_t* access) {
    *filenum = -1;
    host::Name parts;
    if (const int16_t error = parse(name, length, parts)) return error;
    if (parts.process) return not_a_disk_file(parts);
    OpenFile* slot = free_slot();
    if (slot == nullptr) return fserr::TOO_MANY_FILES;
    if (access == nullptr) return open_edit_for_reading(*slot, parts, filenum);
    return open_edit_for_writing(*slot, parts, filenum);
}

int16_t READEDIT(int16_t filenum, int32_t* recordnumber, char* buffer, int16_t maxlen,
                 int16_t* length) {
    OpenFile* f = open_file(filenum);
    if (f == nullptr) return fserr::NOT_OPEN;
    if (f->kind != Kind::EDIT_READER) return f->lasterror = fserr::NOT_EDIT_FILE;
    return f->lasterror = read_line(*f, recordnumber, buffer, maxlen, length);
}

int16_t WRITEEDIT(int16_t filenum, int32_t recordnumber, const char* buffer, int16_t length) {
    OpenFile* f = open_file(filenum);
    if (f == nullptr) return fserr::NOT_OPEN;
    // Lines are only ever appended: no existing line is replaced.
    if (f->kind != Kind::EDIT_WRITER || recordnumber != -2) return f->lasterror = fserr::NOT_EDIT_FILE;
    return f->lasterror = write_line(*f, buffer, length);
}

int16_t CLOSEEDIT(int16_t filenum) {
    OpenFile* f = open_file(filenum);
    if (f == nullptr) return fserr::NOT_OPEN;
    if (!is_edit(f->kind)) return fserr::NOT_EDIT_FILE;
    return close_file(*f);
}

int16_t CLOSEEDIT_(int16_t filenum) { return CLOSEEDIT(filenum); }

void CLOSEALLEDIT() {
    for (OpenFile& f : files)
        if (is_edit(f.kind)) close_file(f);
}

void PROCESS_STOP_(const int16_t* options, const char* text, int16_t textlen) {
    flush_all();
    if (options != nullptr && *options == 1) {
        say_on_stderr(text, text == nullptr || textlen < 0 ? 0 : static_cast<size_t>(textlen));
        _exit(1);
    }
    if (out_failure != 0) {
        const std::string line = "flatcmds: OUT is incomplete: " + std::string(std::strerror(out_failure)) +
                                 " (error " + std::to_string(hostfs::error_of(out_failure)) + ")";
        say_on_stderr(line.data(), line.size());
        _exit(1);
    }
    // _exit: stdio buffers that a forked child inherited are not written twice.
    _exit(0);
}
