// The display of file names, without the local node's prefix, and the chain
// report of the open command files, written through the OUT line buffer.
#pragma once

#include <cstdint>

#include "chain/filestack.h"

// The display form of a name: without the local node's prefix.
void STRIPMYNODENAME_(const char* name, int16_t name_length, char* out, int16_t out_max, int16_t* out_length);
void ZVK_STRIPMYNODENAME_(const char* name, int16_t name_length, char* out, int16_t out_max, int16_t* out_length);
// One line for each level from 0 to LEVEL, indented by the level.
void PRINTFILECHAIN(const FILESTACK* stack);
