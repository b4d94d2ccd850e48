// The runs of the program that the command line starts: a listing, one that
// shows what it read, the help text and the version.
#pragma once

#include "options.h"

namespace cli {

// A listing of the command line `words`. Ends the process, unless the
// stand-in refuses to start it: then the refusal's exit status.
int run_listing(Arguments words);

// The host options' runs, each with the run begun.
// The help text, as the parameter text -HELP asks, then --help's own part.
int run_help(Arguments after);
// The version entry, as the platform's version tools call it.
int run_version(Arguments after);
// The listing of one OBEY file name with the sink in the home terminal's
// place, standard output showing what it read.
int run_tree(Arguments after);
int run_files(Arguments after);
// The tree of one OBEY file name read whole, every fault of it shown.
int run_check(Arguments after);
// The listing of the command line after FILE into FILE, whole, and no FILE
// where it exits 1 or 2; --depfile FILE may come before that line.
int run_output(Arguments after);
// The listing of the command line after FILE, and FILE for make: its
// target and the files that the listing read; --output FILE may come
// before that line.
int run_depfile(Arguments after);

} // namespace cli
