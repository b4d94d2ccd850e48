// Inside the stand-in: the upshift of names and texts, and the text that a
// procedure was handed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/name_parts.h"

namespace platform {

// One byte with its ASCII letter upshifted, as upshifted(text) upshifts each.
inline char upshifted(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// An ASCII capital letter.
inline bool is_upper_case(char c) { return c >= 'A' && c <= 'Z'; }

// The text that a procedure was handed with its length: none for a null
// text or a negative length.
inline std::string_view handed_text(const char* text, int16_t length) {
    return {text, text == nullptr || length < 0 ? 0 : static_cast<size_t>(length)};
}

} // namespace platform
