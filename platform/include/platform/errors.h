// What host failures mean as file-system errors, and the words that every
// message on standard error gives for an error number: the stand-in's and
// the host's own rooms'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/guardian.h"

namespace platform {

// The file-system error of a host errno value: the one table of them.
int16_t error_of(int host_errno);

struct ErrorWords {
    int16_t error;
    std::string_view words; // without parentheses, so that none nest
};

// Every error number that the stand-in gives, in order, with what it means:
// the one statement of it, in the words that every message on standard error
// gives. The manual page's ERROR NUMBERS show the same words (a test holds
// them to it). A constant, so that the program can hold its own results apart
// from these when it is compiled.
inline constexpr ErrorWords kErrorWords[] = {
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

// "error N (words)".
std::string error_text(int16_t error);

} // namespace platform
