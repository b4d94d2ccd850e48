// Standard output in blocks of about 64 KiB: few writes, and a reader sees
// the tree while it is read.
#include "shown_output.h"

#include <unistd.h>

#include "platform/errors.h"
#include "platform/host_writes.h"

namespace reports {

namespace {

constexpr size_t kBlockBytes = 64 * 1024;

} // namespace

void ShownOutput::put_line(std::string_view line) {
    lines_ += line;
    put_lines("\n");
}

void ShownOutput::put_lines(std::string_view lines) {
    lines_ += lines;
    if (lines_.size() >= kBlockBytes) hand_over();
}

int16_t ShownOutput::hand_over() {
    if (lost_ == 0 && !lines_.empty())
        if (const int failure = platform::write_all(STDOUT_FILENO, lines_.data(), lines_.size()))
            lost_ = platform::error_of(failure);
    lines_.clear();
    return lost_;
}

} // namespace reports
