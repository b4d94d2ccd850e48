// The pieces of a stop's first line, and the lines of a refused command line.
#include "reports/fault_lines.h"

#include "chain/filestack.h"
#include "platform/errors.h"
#include "platform/standard_error.h"
#include "reports/escaping.h"

namespace reports {

// The name is escaped here, because line_at adds its words unchanged.
std::string file_error_words(std::string_view name, int16_t error) {
    return escaped_text(name) + ": " + platform::error_text(error);
}

std::string calls_itself_words(std::string_view name) { return escaped_text(name) + " calls itself"; }

std::string too_many_files_words() { return "more than " + std::to_string(kMaxChainedFiles) + " files chained"; }

std::string line_at(const Place* place, std::string_view words) {
    if (place == nullptr) return platform::own_line(words);
    return escaped_path(place->path) + ":" + std::to_string(place->line) + ": " + std::string(words);
}

void say_wrong_parameters(std::string_view words) {
    platform::say_own_line(words);
    // Goes out without the program's name, which the line before carries.
    platform::say_on_stderr("Try 'flatcmds --help' for more information.");
}

} // namespace reports
