// The lines of --tree.
#include "tree_lines.h"

#include "reports/names_shown.h"

namespace reports {

namespace {

constexpr size_t kTreeIndent = 2;

} // namespace

std::string tree_line(const platform::ReaderOpened& opened) {
    // The files already open give the level: with two open above it, a name starts after four
    // blanks.
    std::string line(kTreeIndent * opened.open_before.size(), ' ');
    line += name_as_shown(opened.name);
    if (!opened.open_before.empty()) line += "  line " + std::to_string(opened.open_before.back().lines);
    return line;
}

std::string tree_end_line(std::span<const Place> places, std::string_view words) {
    if (places.empty()) return std::string(words);
    // The places include the stopped file itself, so its own count indents one level deeper: two
    // places give four blanks, that file's name two.
    return std::string(kTreeIndent * places.size(), ' ') + "line " + std::to_string(places.back().line) + ": " +
           std::string(words);
}

} // namespace reports
