// The command-file chain reader and the EDIT line source under it. Built on
// the text primitives and the platform's EDIT files.
#pragma once

#include <cstdint>

#include "chain/filestack.h"

// The line buffer that the main procedure hands the chain reader: a line of
// at most 123 bytes and the zero byte behind it.
constexpr int16_t kLineBytes = 124;

// Results of READOBEYFILE besides 0 (a line) and file-system error numbers.
constexpr int16_t kChainEnd = 1;         // the outermost file has ended
constexpr int16_t kChainLoop = -1;       // a file names itself
constexpr int16_t kChainTooDeep = 563;   // more files chained than CAPACITY

// One line of the EDIT file in `file_number`, opening it when `file_number` is
// -1 and closing it at its end (result 1) or on an error.
int16_t GETLINEFROM(const char* name, int16_t name_length, int16_t* file_number, char* line,
                    int16_t max_length, int16_t* line_length);

// The next line of the command-file tree that is not itself an OBEY command.
// The error-name outputs are left out together or given together.
int16_t READOBEYFILE(const char* name, int16_t name_length, char* line, int16_t line_max,
                     int16_t* line_length, FILESTACK* stack, char* error_name,
                     int16_t* error_name_max, int16_t* error_name_length);
