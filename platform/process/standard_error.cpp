// The lines on standard error.
#include "platform/standard_error.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Moves the parts of a write past the n bytes written.
void skip_written(iovec*& parts, int& count, size_t n) {
    // For "abc" and LF, n = 3 leaves only the LF, n = 2 leaves "c" and the LF, and n = 4 leaves
    // count 0. An empty part is passed over even when n is 0.
    for (; count > 0 && n >= parts->iov_len; ++parts, --count) n -= parts->iov_len;
    if (count > 0) {
        parts->iov_base = static_cast<char*>(parts->iov_base) + n;
        parts->iov_len -= n;
    }
}

} // namespace

std::string platform::escaped_for_line(std::string_view text, bool backslash_too) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // A signed char would make bytes from 128 up negative and so below 32; as unsigned they
        // pass through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\r')
            shown += "\\r";
        else if (byte < 32 || byte == 127) {
            shown += '\\';
            // Three octal digits, highest first: byte 27 gives 0, 3, 3 and is shown as \033.
            for (const int shift : {6, 3, 0}) shown += static_cast<char>('0' + ((byte >> shift) & 7));
        } else if (c == '\\' && backslash_too)
            shown += "\\\\";
        else
            shown += c;
    }
    return shown;
}

void platform::say_on_stderr(std::string_view line) {
    char lf = '\n';
    // The LF keeps the total above zero, so even an empty line writes something.
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {&lf, 1}};
    iovec* rest = parts;
    int count = 2;
    // The rest after a short write or a signal.
    while (count > 0) {
        const ssize_t n = writev(STDERR_FILENO, rest, count);
        if (n < 0 && errno == EINTR) continue;
        // Any other error drops the rest of the line without a report.
        if (n <= 0) return;
        skip_written(rest, count, static_cast<size_t>(n));
    }
}

std::string platform::own_line(std::string_view words) { return "flatcmds: " + std::string(words); }

void platform::say_own_line(std::string_view words) { say_on_stderr(own_line(words)); }
