// The reports of what a listing read: why it stopped, on standard error, and
// under --tree and --files what it opened, on standard output.
#pragma once

#include <cstdint>

namespace reports {

// What standard output shows: the listing, or what the listing read (the
// host's code puts a sink in the home terminal's place for those).
enum class Shown : uint8_t { kListing, kTree, kFiles };

// Watches the run that is about to start, through the stand-in's observer,
// and shows at its normal stop what `shown` asks for.
void watch(Shown shown);

} // namespace reports
