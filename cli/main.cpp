// The process starts in the stand-in, which builds the startup message and
// enters the main procedure (or, for --version, the version tools' part).
#include "platform/start.h"
#include "run/flatcmds.h"

int main(int argc, char** argv) { platform::start(argc, argv, FLATCMDS, show_version); }
