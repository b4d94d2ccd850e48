// The meaning of errors: host errno values as file-system errors, and the
// words of each error number for messages on standard error.
#include "platform/errors.h"

#include <cerrno>

#include "platform/guardian.h"

namespace platform {

namespace {

// The manual page's ERROR NUMBERS show the same words (a test holds them to it).
constexpr ErrorWords kTable[] = {
    {file_error::kNotEditFile, "not an EDIT file: a directory, FIFO, socket, device or process"},
    {file_error::kNoSuchFile, "no such file or subvolume"},
    {file_error::kIllegalName, "illegal name"},
    {file_error::kNoSuchDevice, "no such volume, device or process"},
    {file_error::kNotOpen, "file number not open"},
    {file_error::kNoSuchNode, "no such node"},
    {file_error::kIllegalCount, "line too long or illegal count"},
    {file_error::kTooManyFiles, "too many open files"},
    {file_error::kFileFull, "disk full or file too large"},
    {file_error::kSecurity, "permission denied"},
    {file_error::kFileBad, "symbolic-link loop or host path too long"},
    {file_error::kDeviceDown, "FIFO without a reader or broken pipe"},
    {file_error::kBreakPending, "BREAK pending on the terminal"},
    {file_error::kBreakOnTerminal, "BREAK on the terminal"},
    {file_error::kDeviceError, "other host failure such as an I/O error"},
};

} // namespace

int16_t error_of(int host_errno) {
    switch (host_errno) {
    case ENOENT:
    case ENOTDIR: return file_error::kNoSuchFile;
    case EISDIR: return file_error::kNotEditFile;
    case ENODEV:
    case ENXIO: return file_error::kNoSuchDevice;
    case EBADF: return file_error::kNotOpen;
    case EMFILE:
    case ENFILE: return file_error::kTooManyFiles;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return file_error::kFileFull;
    case EACCES:
    case EPERM: return file_error::kSecurity;
    case ELOOP:
    case ENAMETOOLONG: return file_error::kFileBad;
    case EPIPE: return file_error::kDeviceDown;
    default: return file_error::kDeviceError;
    }
}

std::span<const ErrorWords> error_table() { return kTable; }

std::string error_text(int16_t error) {
    std::string_view words = "unknown error";
    for (const ErrorWords& row : kTable)
        if (row.error == error) words = row.words;
    return "error " + std::to_string(error) + " (" + std::string(words) + ")";
}

} // namespace platform
