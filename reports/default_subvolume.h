// The lines about the settings at a stop: the root without G, the default
// subvolume.
#pragma once

#include <string_view>

#include "record.h"

namespace reports {

// Where GUARDIAN_ROOT set a root that has no G directory and a name's volume
// was not found (error 14), one line that says to set it to the directory
// that holds G; true when said.
bool say_if_root_has_no_g(const Fault& fault);

// Where the outermost name took its volume or subvolume from defaults that
// fell back to $SYSTEM.SYSTEM, and its file was not found, one line that
// says how the defaults are found.
void say_if_defaults_fell_back(std::string_view typed, const Fault& fault);

} // namespace reports
