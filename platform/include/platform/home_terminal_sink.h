// The home terminal's place: standard output, or a sink that the host's code
// puts there for a run.
#pragma once

namespace platform {

// For this run the home terminal is a sink: a stream, never a terminal, that
// takes every line written to it and hands none to the host.
void put_sink_as_home_terminal();

} // namespace platform
