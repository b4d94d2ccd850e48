// The process entry: the standard descriptors and signals made safe, the
// Unix options taken, the run begun and the program started.
#include "platform/start.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>

#include "completion/complete_command.h"
#include "platform/exit_status.h"
#include "platform/guardian.h"
#include "names/names.h"
#include "process/begin_run.h"
#include "process/process.h"
#include "names/text_and_numbers.h"
#include "reports/record.h"
#include "process/startup_message.h"

namespace {

// A standard descriptor that the caller left closed is held by /dev/null,
// so that no file of the run takes its number: a line meant for standard
// error would land in OUT. Each open takes the lowest free number, which is
// that descriptor's. Standard output is held read-only: its writes fail, and
// the stop reports them.
void hold_closed_standard_descriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
}

[[noreturn]] void refuse_start(const std::string& fault) {
    platform::say_on_stderr("flatcmds: " + fault);
    _exit(platform::kExitRefused);
}

// The message of a command line, or the refusal.
void build_or_refuse(int argc, const char* const* argv) {
    std::string error;
    if (!platform::keep_startup_message(argc, argv, &error)) refuse_start(error);
}

// The words of the arguments, blanks and commas separating them, as the
// program splits its parameter text: none, one or more.
size_t words_in(int argc, const char* const* argv, std::string_view& first) {
    size_t words = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        for (size_t at = arg.find_first_not_of(" ,"); at != std::string_view::npos;
             at = arg.find_first_not_of(" ,", at)) {
            const size_t end = std::min(arg.find_first_of(" ,", at), arg.size());
            if (words++ == 0) first = arg.substr(at, end - at);
            at = end;
        }
    }
    return words;
}

// --tree and --files take one OBEY file name: no run-option list, no help
// option and no further word.
bool one_obey_file_name(int argc, const char* const* argv) {
    std::string_view first;
    if (words_in(argc, argv, first) > 1) return false;
    const std::string word = platform::upshifted(first);
    return !first.starts_with('/') && word != "-H" && word != "-HELP";
}

// The listing run with the sink as the home terminal, standard output
// showing what it read.
void show_what_is_read(int argc, const char* const* argv, std::string_view option) {
    if (!one_obey_file_name(argc, argv)) refuse_start(std::string(option) + " takes one OBEY file name");
    platform::show(option == "--tree" ? platform::Shown::kTree : platform::Shown::kFiles);
    build_or_refuse(argc, argv);
}

} // namespace

void platform::start(int argc, char** argv, MainProc main_proc, MainProc version_proc) {
    hold_closed_standard_descriptors();
    // A closed pipe on standard output must end the process as it ends cat,
    // whatever the caller left the signal at; a file-size limit is a failed
    // write (45) that the stop reports, not a silent death.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    // The shell's completion asks before any setting is checked: it stays quiet.
    if (argc > 1 && std::string_view(argv[1]) == "--complete") complete_and_stop(argc - 2, argv + 2);
    std::string error;
    if (!platform::begin_run(&error)) refuse_start(error);
    // The Unix habits, each alone as the first argument, and the two that
    // show what the listing read.
    const std::string_view alone = argc == 2 ? argv[1] : "";
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (alone == "--version") {
        build_or_refuse(0, nullptr);
        version_proc();
    } else if (first == "--tree" || first == "--files") {
        show_what_is_read(argc - 2, argv + 2, first);
        main_proc();
    } else {
        const char* const help[] = {"-HELP"};
        if (alone == "--help") build_or_refuse(1, help);
        else build_or_refuse(argc > 0 ? argc - 1 : 0, argv + 1);
        main_proc();
    }
    PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
}
