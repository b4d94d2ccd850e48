// The command-file chain reader and the EDIT line source under it. Built on
// the text primitives and the platform's EDIT files.
#pragma once

#include <cstdint>

#include "chain/filestack.h"

// The line buffer that the main procedure hands the chain reader: a line of
// at most 123 bytes and the zero byte behind it.
constexpr int16_t LINE_BYTES = 124;

// Results of READOBEYFILE besides 0 (a line) and file-system error numbers.
constexpr int16_t CHAIN_END = 1;          // the outermost file has ended
constexpr int16_t CHAIN_LOOP = -1;        // a file names itself
constexpr int16_t CHAIN_TOO_DEEP = 563;   // more files chained than CAPACITY

// One line of the EDIT file in `fnum`, opening it when `fnum` is -1 and closing
// it at its end (result 1) or on an error.
int16_t GETLINEFROM(const char* name, int16_t namelen, int16_t* fnum, char* line,
                    int16_t maxlen, int16_t* linelen);

// The next line of the command-file tree that is not itself an OBEY command.
// The error-name outputs are left out together or given together.
int16_t READOBEYFILE(const char* name, int16_t namelen, char* line, int16_t linemax,
                     int16_t* linelen, FILESTACK* stack, char* errname, int16_t* errmax,
                     int16_t* errlen);
