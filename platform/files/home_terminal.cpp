// The switch that puts a sink in the home terminal's place.
#include "files/home_terminal.h"

#include "platform/home_terminal.h"

namespace platform {

namespace {

bool sink = false;

} // namespace

void put_sink_as_home_terminal() { sink = true; }

bool home_terminal_is_sink() { return sink; }

void reset_home_terminal() { sink = false; }

} // namespace platform
