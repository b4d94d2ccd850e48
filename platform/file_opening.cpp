// Opening files by name: EDIT files for reading and for writing, and the
// other kinds that OUT may be (the home terminal, a spooler job, a FIFO or
// device). FILE_GETINFOBYNAME_, FILE_OPEN_ and OPENEDIT_.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "break_key.h"
#include "edit_reading.h"
#include "errors.h"
#include "file_opening.h"
#include "file_table.h"
#include "platform/guardian.h"
#include "host.h"
#include "hostfs.h"
#include "reading_record.h"

namespace {

host::FailedRequest failed;

int16_t parse(const char* name, int16_t length, host::Name& parts) {
    if (const int16_t error = host::parse_name(name, length, parts)) return error;
    host::complete_name(parts);
    return 0;
}

// Passes a request's result on, keeping it when it is a failure.
int16_t noted(int16_t error, const host::Name& parts) {
    if (error != 0) failed = {host::external_form(parts), error};
    return error;
}

// A name that does not resolve is kept as given.
int16_t noted_unresolved(int16_t error, const char* name, int16_t length) {
    failed = {std::string(host::handed_text(name, length)), error};
    return error;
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

int16_t terminal_device() {
    return !host::home_terminal_is_sink() && isatty(STDOUT_FILENO) ? DEVICE_TERMINAL : DEVICE_PROCESS;
}

int16_t disk_device(mode_t mode) {
    return S_ISREG(mode) || S_ISDIR(mode) ? DEVICE_DISK : DEVICE_PROCESS;
}

// Appends to a regular file (or one that `create` makes).
int16_t open_writer(host::OpenFile& slot, const std::string& path, bool create, int16_t* filenum) {
    int fd;
    struct stat st;
    if (const int16_t error =
            hostfs::open_regular(path, O_RDWR | O_APPEND | (create ? O_CREAT : 0), fd, st))
        return error;
    host::install(slot, host::Kind::EDIT_WRITER, fd, DEVICE_DISK, FILECODE_EDIT, filenum);
    return 0;
}

// The host says ENXIO for a FIFO without a reader and for a device that is
// not there (/dev/tty without a terminal) alike: the file's type tells them
// apart.
int16_t stream_open_error(int host_errno, mode_t mode) {
    return host_errno == ENXIO && S_ISFIFO(mode) ? fserr::DEVICE_DOWN : host::error_of(host_errno);
}

// A FIFO or device (`mode` as the lookup found it): a FIFO without a reader
// is refused rather than waited on.
int16_t open_stream(host::OpenFile& slot, const std::string& path, mode_t mode, int16_t* filenum) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return stream_open_error(errno, mode);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    host::install(slot, host::Kind::STREAM, fd, DEVICE_PROCESS, 0, filenum);
    return 0;
}

// The sink takes the lines that the listing writes and hands none to the host.
int16_t open_sink(host::OpenFile& slot, int16_t* filenum) {
    host::install(slot, host::Kind::kSink, -1, DEVICE_PROCESS, 0, filenum);
    slot.borrowed_fd = true; // no host file to close
    return 0;
}

int16_t open_terminal(host::OpenFile& slot, int16_t* filenum) {
    if (host::home_terminal_is_sink()) return open_sink(slot, filenum);
    const bool tty = isatty(STDOUT_FILENO);
    if (tty) host::catch_break();
    host::install(slot, tty ? host::Kind::TERMINAL : host::Kind::STREAM, STDOUT_FILENO,
                  tty ? DEVICE_TERMINAL : DEVICE_PROCESS, 0, filenum);
    slot.borrowed_fd = true;
    return 0;
}

int16_t open_spool_job(host::OpenFile& slot, const std::string& location, int16_t* filenum) {
    int fd;
    if (const int16_t error = hostfs::create_spool_job(location, fd)) return error;
    host::install(slot, host::Kind::STREAM, fd, DEVICE_PRINTER, 0, filenum);
    return 0;
}

int16_t open_disk_file(host::OpenFile& slot, const host::Name& name, int16_t* filenum) {
    std::string path;
    struct stat st;
    if (const int16_t error = hostfs::find_file(name, path, st)) return error;
    // A socket can be OUT only as a standard output: the host opens none by name.
    if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) return fserr::NOT_EDIT_FILE;
    if (S_ISREG(st.st_mode)) return open_writer(slot, path, false, filenum);
    return open_stream(slot, path, st.st_mode, filenum);
}

// An EDIT file to append to, made (in lower case) when it is missing.
int16_t open_edit_to_append(host::OpenFile& slot, const host::Name& name, int16_t* filenum) {
    std::string path;
    const int16_t error = hostfs::file_for_writing(name, path);
    if (error != 0 && error != fserr::NO_SUCH_FILE) return error;
    const bool create = error == fserr::NO_SUCH_FILE;
    if (!create)
        if (const int16_t not_regular = hostfs::check_regular(path)) return not_regular;
    return open_writer(slot, path, create, filenum);
}

// A directory, FIFO or device is no EDIT file, and is never opened: nothing
// waits on it.
int16_t open_edit_to_read(host::OpenFile& slot, const host::Name& name, int16_t* filenum) {
    std::string path;
    struct stat st;
    if (const int16_t error = hostfs::find_file(name, path, st)) return error;
    if (!S_ISREG(st.st_mode)) return fserr::NOT_EDIT_FILE;
    if (const int16_t error = host::open_edit_for_reading(slot, path, filenum)) return error;
    host::note_reader_opened(slot, path, name);
    return 0;
}

int16_t info_by_name(const host::Name& parts, int16_t* typeinfo) {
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
        struct stat st;
        if (const int16_t error = hostfs::find_file(parts, path, st)) return error;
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

int16_t open_by_name(const host::Name& parts, int16_t* filenum) {
    host::OpenFile* slot = host::free_slot();
    if (slot == nullptr) return fserr::TOO_MANY_FILES;
    if (is_terminal(parts)) return open_terminal(*slot, filenum);
    if (is_spooler(parts)) return open_spool_job(*slot, parts.subvolume, filenum);
    if (parts.process) return fserr::NO_SUCH_DEVICE;
    return open_disk_file(*slot, parts, filenum);
}

int16_t open_edit_by_name(const host::Name& parts, int16_t* filenum, const int16_t* access) {
    if (parts.process) return not_a_disk_file(parts);
    host::OpenFile* slot = host::free_slot();
    if (slot == nullptr) return fserr::TOO_MANY_FILES;
    if (access == nullptr) return open_edit_to_read(*slot, parts, filenum);
    return open_edit_to_append(*slot, parts, filenum);
}

} // namespace

const host::FailedRequest& host::last_failed_request() { return failed; }

void host::reset_failed_request() { failed = FailedRequest{}; }

int16_t FILE_GETINFOBYNAME_(const char* name, int16_t length, int16_t* typeinfo) {
    host::Name parts;
    if (const int16_t error = parse(name, length, parts)) return noted_unresolved(error, name, length);
    return noted(info_by_name(parts, typeinfo), parts);
}

int16_t FILE_OPEN_(const char* name, int16_t length, int16_t* filenum) {
    *filenum = -1;
    host::Name parts;
    if (const int16_t error = parse(name, length, parts)) return noted_unresolved(error, name, length);
    return noted(open_by_name(parts, filenum), parts);
}

// An open for reading that fails is the record's too.
int16_t OPENEDIT_(const char* name, int16_t length, int16_t* filenum, const int16_t* access) {
    *filenum = -1;
    host::Name parts;
    if (const int16_t error = parse(name, length, parts)) {
        if (access == nullptr) host::note_open_failed(host::handed_text(name, length), error);
        return noted_unresolved(error, name, length);
    }
    const int16_t error = open_edit_by_name(parts, filenum, access);
    if (error != 0 && access == nullptr) host::note_open_failed(parts, error);
    return noted(error, parts);
}
