// C's escapes of the bytes that would break a line.
#include "reports/escaping.h"

namespace reports {

namespace {

std::string escaped(std::string_view text, bool backslash_too) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') shown += "\\n";
        else if (c == '\t') shown += "\\t";
        else if (c == '\r') shown += "\\r";
        else if (byte < 32 || byte == 127) {
            shown += '\\';
            for (const int shift : {6, 3, 0}) shown += static_cast<char>('0' + ((byte >> shift) & 7));
        } else if (c == '\\' && backslash_too) shown += "\\\\";
        else shown += c;
    }
    return shown;
}

} // namespace

std::string escaped_text(std::string_view text) { return escaped(text, false); }

std::string escaped_path(std::string_view path) { return escaped(path, true); }

} // namespace reports
