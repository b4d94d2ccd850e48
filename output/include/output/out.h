// The OUT file and the shared line buffer in which every output line is built:
// the first piece at OUTBUF, each further one at OUTPTR, then one TWRITE.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int16_t kOutbufBytes = 1024;

extern char OUTBUF[kOutbufBytes];
extern char* OUTPTR;    // behind the last byte of the line being built
extern int16_t OUTFNUM; // -1 while no OUT file is open

// Opens the named OUT file; an EDIT file, existing or new, is appended to.
int16_t OPENOUTFILE(const char* name, int16_t length, int16_t* file_number);
// Writes one line; a BREAK on a terminal closes all EDIT files and stops the
// process.
int16_t TWRITE(int16_t file_number, const char* buffer, int16_t length);

// Line building: moves bytes to `dest` and gives the address after the last
// byte moved.
char* move_bytes(char* dest, const char* bytes, int16_t count);
char* move_text(char* dest, std::string_view text);
// Writes the line built from OUTBUF up to OUTPTR.
void write_built_line();
// Builds a line of one fixed text and writes it.
void write_text_line(std::string_view text);
