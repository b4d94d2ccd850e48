// The process entry: the standard descriptors and signals made safe, the run
// begun, the startup message built and the program entered.
#include "platform/start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/guardian.h"
#include "process/begin_run.h"
#include "process/startup_message.h"

// A standard descriptor that the caller left closed is held by /dev/null, so
// that no file of the run takes its number: a line meant for standard error
// would land in OUT. Each open takes the lowest free number, which is that
// descriptor's. Standard output is held read-only: its writes fail, and the
// stop reports them.
void platform::prepare_process() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    // A closed pipe on standard output must end the process as it ends cat,
    // whatever the caller left the signal at; a file-size limit is a failed
    // write (45) that the stop reports, not a silent death.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool platform::start_run(std::string* refusal) { return begin_run(refusal); }

bool platform::take_command_line(const CommandLine& line, std::string* refusal) {
    return keep_startup_message(line, refusal);
}

void platform::enter(MainProc main_proc) {
    main_proc();
    PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
}
