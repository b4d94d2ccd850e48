// The switch that puts a sink in the home terminal's place.
#include "platform/home_terminal_sink.h"

#include "files/home_terminal_place.h"

namespace platform {

namespace {

bool sink = false;

} // namespace

void put_sink_as_home_terminal() { sink = true; }

bool home_terminal_is_sink() { return sink; }

void reset_home_terminal() { sink = false; }

} // namespace platform
