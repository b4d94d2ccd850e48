// The main procedure, its start-up, and the stop after the version entry.
#pragma once

#include <cstdint>

#include "platform/guardian.h"
#include "run/parser.h"

extern char STARTUPMSG[kStartupMessageBytes];
extern TokenArea TOKENAREA;

[[noreturn]] void FLATCMDS();
// What the platform's version tools do with the program, for `--version`:
// the version entry, with the home terminal as OUT; then the stop.
[[noreturn]] void show_version();
void ORPYXLLIK();
void GETSTARTUP(int16_t* run_unit_control_block, int16_t* pass_through, const int16_t* message, int16_t length,
                int16_t match);
