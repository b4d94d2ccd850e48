// --complete: the command line that prints the completions of one word.
#include "completion/complete_command.h"

#include <cstdio>
#include <string>

#include "complete.h"
#include "platform/exit_status.h"
#include "platform/standard_error.h"
#include "platform/start.h"

namespace completion {

namespace {

// False when a write failed.
bool print_completions(std::string_view word) {
    if (!platform::start_run(nullptr)) return true;
    std::string text;
    for (const std::string& name : completions(word)) text += name + '\n';
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

} // namespace

int complete_command(std::span<char* const> words) {
    if (words.size() > 1) {
        platform::say_own_line("--complete takes one word");
        return exit_status::kRefused;
    }
    return print_completions(words.empty() ? "" : words[0]) ? exit_status::kCompleted : exit_status::kFailure;
}

} // namespace completion
