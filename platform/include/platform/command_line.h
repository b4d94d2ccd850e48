// A host command line as the stand-in's command interpreter reads it, for
// the startup message and for the host's rooms, which judge it by the same
// reading.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace platform {

struct CommandLine {
    // The arguments joined by blanks, without the blanks before them.
    std::string typed;
    // The words of `typed`, blanks and commas separating them.
    std::vector<std::string> words;
    // `typed` begins with a run-option list, which its second / closes.
    bool has_run_options = false;
    bool run_options_closed = false;
    // The list's first word, and after OUT the rest of the list, blanks
    // around it dropped; empty where the list has no such word.
    std::string run_option;
    std::string out_name;
    // What follows the list, blanks around it dropped, and its first word
    // as typed: the outermost OBEY file name.
    std::string text;
    std::string outermost;
};

// `arguments`, those after the program's name, as a command interpreter reads
// them; nothing judged, nothing refused.
CommandLine read_command_line(std::span<const char* const> arguments);

} // namespace platform
