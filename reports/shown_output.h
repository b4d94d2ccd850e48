// What standard output shows in place of the listing, handed to the host in
// blocks as the tree is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reports {

class ShownOutput {
public:
    // One line and its LF; a full block goes to the host.
    void put_line(std::string_view line);
    // Lines with their LFs.
    void put_lines(std::string_view lines);
    // What is not yet handed over: 0, or the error of a hand-over that
    // failed, after which nothing more is written.
    int16_t hand_over();

private:
    std::string lines_;
    int16_t lost_ = 0;
};

} // namespace reports
