// The records of the stack of open command files. The caller owns the storage;
// the chain reader keeps everything it needs between calls in it.
#pragma once

#include <cstdint>

// The room of a file name in external form wherever the program holds or
// shows one: a STACKENTRY's NAME, the error name, OUT's name.
constexpr int16_t kNameBytes = 36;
constexpr int16_t kMaxChainedFiles = 10;

struct STACKENTRY {
    int16_t FNUM;          // -1: not open
    int16_t NAMELEN;       // significant bytes at the start of NAME
    char NAME[kNameBytes]; // resolved name, blank-filled
};

struct FILESTACK {
    int16_t LEVEL;    // entry being read; -1 before the first call and after the end
    int16_t CAPACITY; // entries in use, at most kMaxChainedFiles
    STACKENTRY ENTRIES[kMaxChainedFiles];
};
