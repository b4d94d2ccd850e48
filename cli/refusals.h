// How the command line refuses what it will not run: one line on standard
// error and exit status 2, and for a host option's words the Try line too.
#pragma once

#include <string>

namespace cli {

// The run begun: 0, or the status of a malformed setting's refusal.
int begin_run();
// The stand-in's refusal: its one line.
int refuse(const std::string& refusal);
// A host option's words refused: the line, then where to read more.
int refuse_usage(const std::string& refusal);

} // namespace cli
