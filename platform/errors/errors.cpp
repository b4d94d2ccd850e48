// Host errno values as file-system errors, and the text of an error number,
// with its words from the table of errors.h, for messages on standard error.
#include "platform/errors.h"

#include <cerrno>

#include "platform/guardian.h"

namespace platform {

int16_t error_of(int host_errno) {
    switch (host_errno) {
    case ENOENT:
    case ENOTDIR:
        return file_error::kNoSuchFile;
    case EISDIR:
        return file_error::kNotEditFile;
    case ENODEV:
    case ENXIO:
        return file_error::kNoSuchDevice;
    case EBADF:
        return file_error::kNotOpen;
    case EMFILE:
    case ENFILE:
        return file_error::kTooManyFiles;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return file_error::kFileFull;
    case EACCES:
    case EPERM:
        return file_error::kSecurity;
    case ELOOP:
    case ENAMETOOLONG:
        return file_error::kFileBad;
    case EPIPE:
        return file_error::kDeviceDown;
    default:
        return file_error::kDeviceError;
    }
}

std::string error_text(int16_t error) {
    std::string_view words = "unknown error";
    for (const ErrorWords& row : kErrorWords)
        if (row.error == error) words = row.words;
    return "error " + std::to_string(error) + " (" + std::string(words) + ")";
}

} // namespace platform
