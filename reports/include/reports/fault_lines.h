// A stop's first line on standard error, piece by piece: the place of a
// fault in the form that compilers use, and the words of what went wrong,
// names and paths as the lines show them. Also the lines of --check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/observer.h"

namespace reports {

// A line of a command file, from 1.
struct Place {
    std::string path; // as shown
    int32_t line = 0;
};

// A host path made absolute from the current directory and cleaned by its
// words, then relative to it when the file lies below it.
std::string path_as_shown(std::string_view path);
// A name in the network form without the local node, as the chain report
// shows names.
std::string name_as_shown(std::string_view name);
// The name of a file that could not be opened for reading, as shown: an
// empty one as (empty name).
std::string failed_open_name(const platform::OpenFailed& failed);

// NAME: error N (words), of a file that cannot be opened or read.
std::string file_error_words(std::string_view name, int16_t error);
// NAME calls itself, NAME as shown.
std::string calls_itself_words(std::string_view name);
inline constexpr std::string_view kTooManyFilesWords = "more than 10 files chained";

// PATH:LINE: and the words: a stop's first line, or one of its obeyed from
// here; without a place (the outermost file not opened), the program's name
// and the words.
std::string line_at(const Place* place, std::string_view words);

} // namespace reports
