// Names and paths as the reports show them.
#pragma once

#include <string>
#include <string_view>

#include "platform/observer.h"

namespace reports {

// A host path made absolute from the current directory and cleaned by its
// words, then relative to it when the file lies below it.
std::string path_as_shown(std::string_view path);
// A name in the network form without the local node, as the chain report
// shows names.
std::string name_as_shown(std::string_view name);
// The name of a file that could not be opened for reading, as shown: an
// empty one as (empty name).
std::string failed_open_name(const platform::OpenFailed& failed);

} // namespace reports
