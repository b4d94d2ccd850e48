// --complete: the command line that prints the completions of one word.
#include "completion/complete_command.h"

#include <cstdio>
#include <cstdlib>

#include "completion/complete.h"
#include "platform/exit_status.h"
#include "names/names.h"
#include "process/begin_run.h"
#include "process/process.h"

namespace {

// False when a write failed.
bool print_completions(std::string_view word) {
    if (!platform::begin_run(nullptr)) return true;
    std::string text;
    for (const std::string& name : platform::completions(word)) text += name + '\n';
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

} // namespace

void platform::complete_and_stop(int argc, const char* const* argv) {
    if (argc > 1) {
        platform::say_on_stderr("flatcmds: --complete takes one word");
        std::exit(kExitRefused);
    }
    std::exit(print_completions(argc == 1 ? argv[0] : "") ? kExitSuccess : kExitFailure);
}
