// The reading of a host command line: the run-option list and the
// parameter text, as a command interpreter finds them.
#include "platform/command_line.h"

#include <algorithm>
#include <string_view>

#include "platform/guardian.h"

namespace {

constexpr std::string_view kSeparators = " ,";

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return text.substr(text.size());
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string joined(std::span<const char* const> arguments) {
    std::string text;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += ' ';
        text += arguments[i];
    }
    return text;
}

// The words of `text`, blanks and commas separating them, as the program
// splits its parameter text.
std::vector<std::string> words_in(std::string_view text) {
    std::vector<std::string> words;
    for (size_t at = text.find_first_not_of(kSeparators); at != std::string_view::npos;
         at = text.find_first_not_of(kSeparators, at)) {
        const size_t end = std::min(text.find_first_of(kSeparators, at), text.size());
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// The run-option list between the slashes: its option, and OUT's file name.
void read_run_options(std::string_view list, platform::CommandLine& line) {
    list = trimmed(list);
    const size_t blank = list.find(' ');
    const std::string_view option = list.substr(0, blank);
    line.run_option = option;
    if (option.size() == 3 && FILENAME_COMPARE_(option.data(), 3, "OUT", 3) == 0 && blank != std::string_view::npos)
        line.out_name = trimmed(list.substr(blank));
}

} // namespace

platform::CommandLine platform::read_command_line(std::span<const char* const> arguments) {
    CommandLine line;
    const std::string all = joined(arguments);
    // Blanks before a run-option list are skipped, as a command interpreter skips them.
    line.typed = all.substr(std::min(all.size(), all.find_first_not_of(' ')));
    line.words = words_in(line.typed);
    std::string_view text = line.typed;
    line.has_run_options = text.starts_with('/');
    if (line.has_run_options) {
        const size_t close = text.find('/', 1);
        line.run_options_closed = close != std::string_view::npos;
        read_run_options(text.substr(1, close - 1), line);
        text.remove_prefix(std::min(close, text.size() - 1) + 1);
    }
    line.text = trimmed(text);
    const std::vector<std::string> text_words = words_in(line.text);
    if (!text_words.empty()) line.outermost = text_words.front();
    return line;
}
