// The output channel: OUT's globals, its opening and the writing of one line
// (TWRITE), with the line-building helpers. Uses the platform's file procedures.
#include "output/out.h"

#include <cstring>

#include "platform/guardian.h"

// Builds each output line in one shared buffer and sends it to the file by the kind of file it is.
// OUTPTR must stand behind the last byte before write_built_line runs, since its distance from
// OUTBUF is the length written. The buffer holds one line at a time, so a line must be written
// before the next is begun.
char OUTBUF[kOutbufBytes];
char* OUTPTR = nullptr;
int16_t OUTFNUM = -1;

namespace {

// Opens for reading and writing; the platform creates a missing file.
int16_t open_edit_read_write(const char* name, int16_t length, int16_t* file_number) {
    const int16_t read_write = 0;
    return OPENEDIT_(name, length, file_number, &read_write);
}

bool is_break(int16_t error) { return error == file_error::kBreakPending || error == file_error::kBreakOnTerminal; }

} // namespace

int16_t OPENOUTFILE(const char* name, int16_t length, int16_t* file_number) {
    *file_number = -1;
    // The number is already -1 here, so a lookup error returned below leaves one that TWRITE
    // skips.
    int16_t type_info[kTypeInfoWords] = {};
    const int16_t error = FILE_GETINFOBYNAME_(name, length, type_info);
    if (error == 0) {
        if (type_info[kTypeInfoFileCode] == kFileCodeEdit) return open_edit_read_write(name, length, file_number);
        return FILE_OPEN_(name, length, file_number);
    }
    if (error == file_error::kNoSuchFile) return open_edit_read_write(name, length, file_number);
    return error;
}

int16_t TWRITE(int16_t file_number, const char* buffer, int16_t length) {
    if (file_number == -1) return 0;
    int16_t type_info[kTypeInfoWords] = {};
    FILE_GETINFO_(file_number, nullptr, type_info);
    if (type_info[kTypeInfoFileCode] == kFileCodeEdit)
        WRITEEDIT(file_number, kAfterLastLine, buffer, length);
    else
        WRITEX(file_number, buffer, length);
    // Asked for after the write, whose own result is not used; type_info still holds the device
    // type from before it.
    int16_t last_error = 0;
    FILE_GETINFO_(file_number, &last_error, nullptr);
    if (type_info[kTypeInfoDeviceType] == kDeviceTerminal && is_break(last_error)) {
        // Must come before the stop, which ends the process.
        CLOSEALLEDIT();
        PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
    }
    return last_error;
}

char* move_bytes(char* dest, const char* bytes, int16_t count) {
    // A negative count would become a huge size.
    std::memcpy(dest, bytes, static_cast<size_t>(count));
    return dest + count;
}

char* move_text(char* dest, std::string_view text) {
    return move_bytes(dest, text.data(), static_cast<int16_t>(text.size()));
}

void write_built_line() { TWRITE(OUTFNUM, OUTBUF, static_cast<int16_t>(OUTPTR - OUTBUF)); }

void write_text_line(std::string_view text) {
    // For "abc" OUTPTR becomes OUTBUF + 3, so three bytes are written.
    OUTPTR = move_text(OUTBUF, text);
    write_built_line();
}
