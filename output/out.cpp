// The output channel: OUT's globals, its opening and the writing of one line
// (TWRITE), with the line-building helpers. Uses the platform's file procedures.
#include "output/out.h"

#include <cstring>

#include "platform/guardian.h"

char OUTBUF[OUTBUF_BYTES];
char* OUTPTR = nullptr;
int16_t OUTFNUM = -1;

namespace {

// Opens for reading and writing; the platform creates a missing file.
int16_t open_edit_read_write(const char* name, int16_t length, int16_t* filenum) {
    const int16_t read_write = 0;
    return OPENEDIT_(name, length, filenum, &read_write);
}

bool is_break(int16_t error) {
    return error == fserr::BREAK_PENDING || error == fserr::BREAK_ON_TERMINAL;
}

} // namespace

int16_t OPENOUTFILE(const char* name, int16_t length, int16_t* filenum) {
    *filenum = -1;
    int16_t typeinfo[TYPEINFO_WORDS] = {};
    const int16_t error = FILE_GETINFOBYNAME_(name, length, typeinfo);
    if (error == 0) {
        if (typeinfo[TYPEINFO_FILE_CODE] == FILECODE_EDIT)
            return open_edit_read_write(name, length, filenum);
        return FILE_OPEN_(name, length, filenum);
    }
    if (error == fserr::NO_SUCH_FILE) return open_edit_read_write(name, length, filenum);
    return error;
}

int16_t TWRITE(int16_t filenum, const char* buffer, int16_t length) {
    if (filenum == -1) return 0;
    int16_t typeinfo[TYPEINFO_WORDS] = {};
    FILE_GETINFO_(filenum, nullptr, typeinfo);
    if (typeinfo[TYPEINFO_FILE_CODE] == FILECODE_EDIT)
        WRITEEDIT(filenum, -2, buffer, length);
    else
        WRITEX(filenum, buffer, length);
    int16_t lasterror = 0;
    FILE_GETINFO_(filenum, &lasterror, nullptr);
    if (typeinfo[TYPEINFO_DEVICE_TYPE] == DEVICE_TERMINAL && is_break(lasterror)) {
        CLOSEALLEDIT();
        PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
    }
    return lasterror;
}

char* move_bytes(char* dest, const char* bytes, int16_t count) {
    std::memcpy(dest, bytes, static_cast<size_t>(count));
    return dest + count;
}

char* move_text(char* dest, std::string_view text) {
    return move_bytes(dest, text.data(), static_cast<int16_t>(text.size()));
}

void write_built_line() { TWRITE(OUTFNUM, OUTBUF, static_cast<int16_t>(OUTPTR - OUTBUF)); }

void write_text_line(std::string_view text) {
    OUTPTR = move_text(OUTBUF, text);
    write_built_line();
}
