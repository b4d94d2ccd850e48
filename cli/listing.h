// The runs of the program that the command line starts: a listing, one that
// shows what it read, the help text and the version.
#pragma once

#include "options.h"
#include "reports/reports.h"

namespace cli {

// A listing of the command line `words`, standard output showing what
// `shown` asks. Ends the process, unless the stand-in refuses to start it:
// then the refusal's exit status.
int run_listing(Arguments words, reports::Shown shown);
// The help text, as the parameter text -HELP asks.
int run_help(Arguments after);
// The version entry, as the platform's version tools call it.
int run_version(Arguments after);
// Under --tree and --files: the listing of one OBEY file name, the sink in
// the home terminal's place.
int run_tree(Arguments after);
int run_files(Arguments after);

} // namespace cli
