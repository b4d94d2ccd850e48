// The lines on standard error that say why a listing stopped short.
#pragma once

#include <string>

#include "platform/observer.h"
#include "record.h"

namespace reports {

// What went wrong, as the first line says it: the failed open or read that
// the record holds, the file that calls itself, the word refused...; names
// and words escaped.
std::string what_went_wrong(const platform::Stop& stop, const Fault& fault);
// The place of the fault and what went wrong, then each OBEY command that
// led there, from the inside out: each line begins with its place, as a
// compiler's does, so that an editor jumps to it. The outermost file that
// could not be opened has no place, and its line the program's name.
void say_where(const std::string& words, const Fault& fault);

} // namespace reports
