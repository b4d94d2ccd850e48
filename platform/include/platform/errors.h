// What host failures mean as file-system errors, and the words that every
// message on standard error gives for an error number: the stand-in's and
// the host's own rooms'.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The file-system error of a host errno value: the one table of them.
int16_t error_of(int host_errno);

struct ErrorWords {
    int16_t error;
    std::string_view words; // without parentheses, so that none nest
};

// Every error number that the stand-in gives, with its words, in order.
std::span<const ErrorWords> error_table();
// "error N (words)".
std::string error_text(int16_t error);

} // namespace platform
