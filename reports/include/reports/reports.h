// The reports of what a listing read: why it stopped, on standard error, and
// under --tree and --files what it opened, on standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/observer.h"

namespace reports {

// What standard output shows: the listing, or what the listing read (the
// host's code puts a sink in the home terminal's place for those).
enum class Shown : uint8_t { kListing, kTree, kFiles };

struct Watching {
    Shown shown = Shown::kListing;
    // The OBEY file name as typed, before the program upshifts it.
    std::string outermost;
    // Handed to standard output at the stop, after the listing: --help's
    // own part.
    std::string after_listing;
    // --depfile's FILE, written at the stop; empty: none. OUT's host file
    // is its target, or --output's FILE as typed.
    std::string depfile;
    std::string out_path;
    // --output's FILE, replaced or removed at the stop (reports/output_file.h
    // has begun it); empty: none.
    std::string output;
};

// Watches the run that is about to start, through the stand-in's observer,
// and shows at its normal stop what `watching` asks for.
void watch(Watching watching);
// The reports' observer of the run, for a room that watches it beside them
// and hands each event on.
const platform::RunObserver& observer();

} // namespace reports
