// Opening files by name: EDIT files for reading and for writing, and the
// other kinds that OUT may be (the home terminal, a spooler job, a FIFO or
// device). FILE_GETINFOBYNAME_, FILE_OPEN_ and OPENEDIT_.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/block_writing.h"
#include "files/edit_reading.h"
#include "files/file_opening.h"
#include "files/file_table.h"
#include "files/home_terminal_place.h"
#include "files/lookup.h"
#include "files/shown_output.h"
#include "names/names.h"
#include "names/text_and_numbers.h"
#include "platform/errors.h"
#include "platform/guardian.h"
#include "process/break_key.h"
#include "process/observing.h"

namespace {

platform::FailedRequest failed;

int16_t parse_and_complete(const char* name, int16_t length, platform::Name& parts) {
    if (const int16_t error = platform::parse_name(name, length, parts)) return error;
    platform::complete_name(parts);
    return 0;
}

// Passes a request's result on, keeping it when it is a failure.
int16_t keep_failed_request(int16_t error, const platform::Name& parts) {
    if (error != 0) failed = {platform::external_form(parts), error};
    return error;
}

// A name that does not resolve is kept as given.
int16_t keep_unresolved_request(int16_t error, const char* name, int16_t length) {
    failed = {std::string(platform::handed_text(name, length)), error};
    return error;
}

bool is_terminal(const platform::Name& name) {
    return name.process && name.volume == platform::kHomeTerminal && name.subvolume.empty();
}

bool is_spooler(const platform::Name& name) { return name.process && name.volume == platform::kSpooler; }

// The error of a process name where a disk file is wanted: the terminal and
// the spooler are not EDIT files, other processes do not exist here.
int16_t not_a_disk_file(const platform::Name& name) {
    return is_terminal(name) || is_spooler(name) ? file_error::kNotEditFile : file_error::kNoSuchDevice;
}

int16_t terminal_device() {
    return !platform::home_terminal_is_sink() && isatty(STDOUT_FILENO) ? kDeviceTerminal : kDeviceStream;
}

// A terminal is a terminal however it is reached: a device under the root
// that is one, too. Whether it is, the host tells only of an open file.
bool is_terminal_device(const std::string& path, mode_t mode) {
    if (!S_ISCHR(mode)) return false;
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool tty = isatty(fd) == 1;
    close(fd);
    return tty;
}

int16_t disk_device(const std::string& path, mode_t mode) {
    if (is_terminal_device(path, mode)) return kDeviceTerminal;
    return S_ISREG(mode) || S_ISDIR(mode) ? kDeviceDisk : kDeviceStream;
}

// Appends to a regular file (or one that `create` makes).
int16_t open_writer(platform::OpenFile& f, const std::string& path, bool create, int16_t* file_number) {
    int fd;
    struct stat st;
    if (const int16_t error = platform::open_regular(path, O_RDWR | O_APPEND | (create ? O_CREAT : 0), fd, st))
        return error;
    platform::take_open_file(f, platform::OpenFileKind::kEditWriter, fd, kDeviceDisk, kFileCodeEdit, file_number);
    return 0;
}

// The host says ENXIO for a FIFO without a reader and for a device that is
// not there (/dev/tty without a terminal) alike: the file's type tells them
// apart.
int16_t stream_open_error(int host_errno, mode_t mode) {
    return host_errno == ENXIO && S_ISFIFO(mode) ? file_error::kDeviceDown : platform::error_of(host_errno);
}

// Standard output or a device that is a terminal: written line by line,
// with the BREAK key.
int16_t take_terminal(platform::OpenFile& f, int fd, int16_t* file_number) {
    platform::catch_break();
    platform::take_open_file(f, platform::OpenFileKind::kTerminal, fd, kDeviceTerminal, 0, file_number);
    return 0;
}

// A FIFO or device (`mode` as the lookup found it): a FIFO without a reader
// is refused rather than waited on.
int16_t open_stream(platform::OpenFile& f, const std::string& path, mode_t mode, int16_t* file_number) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return stream_open_error(errno, mode);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (isatty(fd)) return take_terminal(f, fd, file_number);
    platform::take_open_file(f, platform::OpenFileKind::kStream, fd, kDeviceStream, 0, file_number);
    return 0;
}

// The sink takes the lines that the listing writes and hands none to the host.
int16_t open_sink(platform::OpenFile& f, int16_t* file_number) {
    platform::take_open_file(f, platform::OpenFileKind::kSink, -1, kDeviceStream, 0, file_number);
    f.borrowed_fd = true; // no host file to close
    return 0;
}

int16_t open_terminal(platform::OpenFile& f, int16_t* file_number) {
    if (platform::home_terminal_is_sink()) return open_sink(f, file_number);
    if (isatty(STDOUT_FILENO))
        take_terminal(f, STDOUT_FILENO, file_number);
    else
        platform::take_open_file(f, platform::OpenFileKind::kStream, STDOUT_FILENO, kDeviceStream, 0, file_number);
    f.borrowed_fd = true;
    platform::take_shown_loss(f);
    return 0;
}

int16_t open_spool_job(platform::OpenFile& f, const std::string& location, int16_t* file_number) {
    int fd;
    if (const int16_t error = platform::create_spool_job(location, fd)) return error;
    platform::take_open_file(f, platform::OpenFileKind::kStream, fd, kDevicePrinter, 0, file_number);
    return 0;
}

int16_t open_disk_file(platform::OpenFile& f, const platform::Name& name, int16_t* file_number) {
    std::string path;
    struct stat st;
    if (const int16_t error = platform::find_file(name, path, st)) return error;
    // A socket can be OUT only as a standard output: the host opens none by name.
    if (S_ISDIR(st.st_mode) || S_ISSOCK(st.st_mode)) return file_error::kNotEditFile;
    if (S_ISREG(st.st_mode)) return open_writer(f, path, false, file_number);
    return open_stream(f, path, st.st_mode, file_number);
}

// An EDIT file to append to, made (in lower case) when it is missing.
int16_t open_edit_to_append(platform::OpenFile& f, const platform::Name& name, int16_t* file_number) {
    std::string path;
    const int16_t error = platform::file_for_writing(name, path);
    if (error != 0 && error != file_error::kNoSuchFile) return error;
    const bool create = error == file_error::kNoSuchFile;
    if (!create)
        if (const int16_t not_regular = platform::check_regular(path)) return not_regular;
    return open_writer(f, path, create, file_number);
}

// A directory, FIFO or device is no EDIT file, and is never opened: nothing
// waits on it.
// `path` is the host file's, where the name has one, also when it fails.
int16_t open_edit_to_read(platform::OpenFile& f, const platform::Name& name, std::string& path, int16_t* file_number) {
    struct stat st;
    if (const int16_t error = platform::find_file(name, path, st)) return error;
    if (!S_ISREG(st.st_mode)) return file_error::kNotEditFile;
    if (const int16_t error = platform::open_edit_for_reading(f, path, file_number)) return error;
    if (platform::observed()) platform::tell_reader_opened(f, path, platform::external_form(name));
    return 0;
}

int16_t info_by_name(const platform::Name& parts, int16_t* type_info) {
    int16_t device = kDeviceStream;
    int16_t file_code = 0;
    if (is_terminal(parts)) {
        device = terminal_device();
    } else if (is_spooler(parts)) {
        device = kDevicePrinter;
    } else if (parts.process) {
        return file_error::kNoSuchDevice;
    } else {
        std::string path;
        struct stat st;
        if (const int16_t error = platform::find_file(parts, path, st)) return error;
        device = disk_device(path, st.st_mode);
        file_code = S_ISREG(st.st_mode) ? kFileCodeEdit : 0;
    }
    if (type_info != nullptr) {
        std::memset(type_info, 0, kTypeInfoWords * sizeof *type_info);
        type_info[kTypeInfoDeviceType] = device;
        type_info[kTypeInfoFileCode] = file_code;
    }
    return 0;
}

int16_t open_by_name(const platform::Name& parts, int16_t* file_number) {
    platform::OpenFile* f = platform::free_open_file();
    if (f == nullptr) return file_error::kTooManyFiles;
    if (is_terminal(parts)) return open_terminal(*f, file_number);
    if (is_spooler(parts)) return open_spool_job(*f, parts.subvolume, file_number);
    if (parts.process) return file_error::kNoSuchDevice;
    return open_disk_file(*f, parts, file_number);
}

int16_t open_edit_by_name(const platform::Name& parts, int16_t* file_number, const int16_t* access, std::string& path) {
    if (parts.process) return not_a_disk_file(parts);
    platform::OpenFile* f = platform::free_open_file();
    if (f == nullptr) return file_error::kTooManyFiles;
    if (access == nullptr) return open_edit_to_read(*f, parts, path, file_number);
    return open_edit_to_append(*f, parts, file_number);
}

} // namespace

const platform::FailedRequest& platform::last_failed_request() { return failed; }

void platform::reset_failed_request() { failed = FailedRequest{}; }

int16_t FILE_GETINFOBYNAME_(const char* name, int16_t length, int16_t* type_info) {
    platform::Name parts;
    if (const int16_t error = parse_and_complete(name, length, parts))
        return keep_unresolved_request(error, name, length);
    return keep_failed_request(info_by_name(parts, type_info), parts);
}

int16_t FILE_OPEN_(const char* name, int16_t length, int16_t* file_number) {
    *file_number = -1;
    platform::Name parts;
    if (const int16_t error = parse_and_complete(name, length, parts))
        return keep_unresolved_request(error, name, length);
    return keep_failed_request(open_by_name(parts, file_number), parts);
}

// An open for reading that fails is told to the observer. Once a file: out of
// line in the flattened listing loop, whose line path it would crowd (the
// speed hint "OPENEDIT_ out of line", bench/hints.md).
[[gnu::noinline]] int16_t OPENEDIT_(const char* name, int16_t length, int16_t* file_number, const int16_t* access) {
    *file_number = -1;
    platform::Name parts;
    if (const int16_t error = parse_and_complete(name, length, parts)) {
        if (access == nullptr) platform::tell_open_failed_unparsed(platform::handed_text(name, length), error);
        return keep_unresolved_request(error, name, length);
    }
    std::string path;
    const int16_t error = open_edit_by_name(parts, file_number, access, path);
    if (error != 0 && access == nullptr && platform::observed())
        platform::tell_open_failed(platform::external_form(parts), path, error);
    return keep_failed_request(error, parts);
}
