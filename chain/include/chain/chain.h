// The command-file chain reader and the EDIT line source under it. Built on
// the text primitives and the platform's EDIT files.
#pragma once

#include <cstdint>

#include "chain/filestack.h"

// The line buffer that the main procedure hands the chain reader: a line of
// at most 123 bytes and the zero byte behind it.
constexpr int16_t kLineBytes = 124;

// Results of READOBEYFILE besides 0 (a line) and file-system error numbers.
constexpr int16_t kChainEnd = 1;       // the outermost file has ended
constexpr int16_t kChainLoop = -1;     // a file names itself
constexpr int16_t kChainTooDeep = 563; // more files chained than CAPACITY

// One line of the EDIT file in `file_number`, opening it when `file_number` is
// -1 and closing it at its end (result 1) or on an error.
int16_t GETLINEFROM(const char* name, int16_t name_length, int16_t* file_number, char* line, int16_t max_length,
                    int16_t* line_length);

// The next line of the command-file tree that is not itself an OBEY command.
// The error-name outputs are left out together or given together.
int16_t READOBEYFILE(const char* name, int16_t name_length, char* line, int16_t line_max, int16_t* line_length,
                     FILESTACK* stack, char* error_name, int16_t* error_name_max, int16_t* error_name_length);

// The pieces of READOBEYFILE that the host's check of a whole tree reads the
// tree with, so that the two agree on what an OBEY command is and where it
// leads.
namespace chain {

// For an OBEY command, the byte after its command word; null for any other
// line. The line ends with its zero byte.
char* obey_command(char* line);
// The word that starts at the first byte of `from` that is not a blank, and
// its length in `len` (0 when only blanks are left before the zero byte):
// after an OBEY command's word, the name of the file it obeys.
char* next_word(char* from, int16_t* len);
// The entry's NAME blank-filled, then the name resolved into it, upshifted.
void name_entry(STACKENTRY* entry, const char* name, int16_t name_length);
// Some earlier entry of the stack, up to LEVEL, holds the same name as a
// later one, over all 36 bytes: the index of the earlier one, or -1.
int16_t opened_twice(const FILESTACK* stack);

} // namespace chain
