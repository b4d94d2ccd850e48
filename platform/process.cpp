// The process: the start of a run, which reads the settings and forgets what
// an earlier run in this process left, and PROCESS_STOP_ with its exit status.
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/block_writing.h"
#include "platform/break_key.h"
#include "platform/file_table.h"
#include "platform/guardian.h"
#include "platform/host.h"
#include "platform/hostfs.h"

namespace {

void say_on_stderr(const char* text, size_t length) {
    char lf = '\n';
    iovec line[2] = {{const_cast<char*>(text), length}, {&lf, 1}};
    writev(STDERR_FILENO, line, 2);
}

} // namespace

bool host::begin_run(std::string* error) {
    reset_files();
    reset_writing();
    reset_break();
    return read_settings(error);
}

void PROCESS_STOP_(const int16_t* options, const char* text, int16_t textlen) {
    host::flush_all();
    if (options != nullptr && *options == 1) {
        say_on_stderr(text, text == nullptr || textlen < 0 ? 0 : static_cast<size_t>(textlen));
        _exit(1);
    }
    if (const int lost = host::first_lost_write()) {
        const std::string line = "flatcmds: OUT is incomplete: " + std::string(std::strerror(lost)) +
                                 " (error " + std::to_string(hostfs::error_of(lost)) + ")";
        say_on_stderr(line.data(), line.size());
        _exit(1);
    }
    // _exit: stdio buffers that a forked child inherited are not written twice.
    _exit(0);
}
