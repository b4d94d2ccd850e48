// The meaning of errors: host errno values as file-system errors, and the
// words of each error number for messages on standard error.
#include "errors.h"

#include <cerrno>

#include "platform/guardian.h"

namespace host {

namespace {

// The manual page's ERROR NUMBERS show the same words (a test holds them to it).
constexpr ErrorWords TABLE[] = {
    {fserr::NOT_EDIT_FILE, "not an EDIT file: a directory, FIFO, socket, device or process"},
    {fserr::NO_SUCH_FILE, "no such file or subvolume"},
    {fserr::ILLEGAL_NAME, "illegal name"},
    {fserr::NO_SUCH_DEVICE, "no such volume, device or process"},
    {fserr::NOT_OPEN, "file number not open"},
    {fserr::NO_SUCH_NODE, "no such node"},
    {fserr::ILLEGAL_COUNT, "line too long or illegal count"},
    {fserr::TOO_MANY_FILES, "too many open files"},
    {fserr::FILE_FULL, "disk full or file too large"},
    {fserr::SECURITY, "permission denied"},
    {fserr::FILE_BAD, "symbolic-link loop or host path too long"},
    {fserr::DEVICE_DOWN, "FIFO without a reader or broken pipe"},
    {fserr::BREAK_PENDING, "BREAK pending on the terminal"},
    {fserr::BREAK_ON_TERMINAL, "BREAK on the terminal"},
    {fserr::DEVICE_ERROR, "other host failure such as an I/O error"},
};

} // namespace

int16_t error_of(int host_errno) {
    switch (host_errno) {
    case ENOENT:
    case ENOTDIR: return fserr::NO_SUCH_FILE;
    case EISDIR: return fserr::NOT_EDIT_FILE;
    case ENODEV:
    case ENXIO: return fserr::NO_SUCH_DEVICE;
    case EBADF: return fserr::NOT_OPEN;
    case EMFILE:
    case ENFILE: return fserr::TOO_MANY_FILES;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return fserr::FILE_FULL;
    case EACCES:
    case EPERM: return fserr::SECURITY;
    case ELOOP:
    case ENAMETOOLONG: return fserr::FILE_BAD;
    case EPIPE: return fserr::DEVICE_DOWN;
    default: return fserr::DEVICE_ERROR;
    }
}

std::span<const ErrorWords> error_table() { return TABLE; }

std::string error_text(int16_t error) {
    std::string_view words = "unknown error";
    for (const ErrorWords& row : TABLE)
        if (row.error == error) words = row.words;
    return "error " + std::to_string(error) + " (" + std::string(words) + ")";
}

} // namespace host
