// A stop's first line on standard error, piece by piece: the place of a
// fault in the form that compilers use, and the words of what went wrong,
// names and paths as the lines show them. Also the lines of --check, and
// those of a command line refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reports {

// A line of a command file, from 1.
struct Place {
    std::string path; // as shown
    int32_t line = 0;
};

// NAME: error N (words), of a file that cannot be opened or read.
std::string file_error_words(std::string_view name, int16_t error);
// NAME calls itself, NAME as shown.
std::string calls_itself_words(std::string_view name);
// more than N files chained, N the most that the chain reader reads.
std::string too_many_files_words();

// PATH:LINE: and the words: a stop's first line, or one of its obeyed from
// here; without a place (the outermost file not opened), the program's name
// and the words.
std::string line_at(const Place* place, std::string_view words);

// The words of wrong run parameters or host options, then where to read
// more.
void say_wrong_parameters(std::string_view words);

} // namespace reports
