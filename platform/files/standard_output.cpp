// The host's rooms' lines on standard output: a writer of the block writing
// that OUT's lines take, outside the table of the program's files.
#include "platform/standard_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "files/block_writing.h"
#include "files/file_table.h"
#include "files/shown_output.h"

namespace platform {

namespace {

OpenFile shown;
char shown_block[kBlockBytes];
bool taken = false;
bool on_terminal = false;

OpenFile& writer() {
    if (!taken) {
        take_host_file(shown, OpenFileKind::kStream, STDOUT_FILENO, shown_block);
        shown.rooms = true;
        shown.borrowed_fd = true;
        on_terminal = isatty(STDOUT_FILENO) == 1;
        taken = true;
    }
    return shown;
}

// Whether OUT's lines on standard output were lost: after them nothing more
// goes there.
bool out_lost_there() {
    const std::span<OpenFile> files = all_files();
    return std::any_of(files.begin(), files.end(),
                       [](const OpenFile& f) { return f.fd == STDOUT_FILENO && f.lost != 0 && is_writer(f.kind); });
}

// After a lost write of these lines nothing more goes to standard output:
// OUT there gets no later line either, and its loss is not OUT's to tell.
void pass_loss_on() {
    if (shown.lost == 0) return;
    for (OpenFile& f : all_files())
        if (is_writer(f.kind) && f.fd == STDOUT_FILENO) take_shown_loss(f);
}

} // namespace

void take_shown_loss(OpenFile& f) {
    if (!taken || shown.lost == 0 || f.lost != 0) return;
    f.lost = shown.lost;
    f.block_limit = 0;
    f.end = 0;
}

void show_line(std::string_view line) {
    OpenFile& f = writer();
    if (out_lost_there()) return;
    if (line.size() > INT16_MAX) {
        f.lost = file_error::kIllegalCount;
        return;
    }
    write_line(f, line.data(), static_cast<int16_t>(line.size()));
    // A terminal's user sees each line as it comes.
    if (on_terminal) flush(f);
    pass_loss_on();
}

int16_t hand_shown_over() {
    if (!taken) return 0;
    if (out_lost_there()) shown.end = 0;
    flush(shown);
    pass_loss_on();
    return shown.lost;
}

int16_t shown_error() { return shown.lost; }

void reset_shown_output() {
    if (taken) shown = OpenFile{};
    taken = false;
}

} // namespace platform
