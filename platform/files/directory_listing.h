// Inside the stand-in: the entries of host directories, each listed at most
// once a run, and again only when it has changed, for finding names in any
// case. Nothing outside platform/
// includes this file.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EntryKind : uint8_t { kDirectory, kRegularFile, kOther };

struct Entry {
    std::string name;
    EntryKind kind; // of what a symbolic link points to; kOther for a dangling one
};

struct Listing {
    int16_t error = 0; // why the directory could not be listed; then no entries
    // In the order of the upshifted names, the spellings of one name
    // together in byte order; without . and ..
    std::vector<Entry> entries;
    // The directory's times when it was listed, taken before its entries.
    struct timespec modified = {};
    struct timespec changed = {};
};

// The listing of a directory, made the first time this run asks for it.
const Listing& list_directory(const std::string& path);
// Whether this run has listed the directory already, so that a name missing
// from its listing may have been made since.
bool is_listed(const std::string& path);
// Whether the directory may hold other entries than when it was listed: its
// modification or change time differs, to the nanosecond, or the stand-in
// made an entry in it since (which a coarse clock may not show).
bool changed_since_listed(const std::string& path);
// Lists the directory anew: after a name was missing from its listing, or a
// listed one was gone, and it changed since.
const Listing& list_again(const std::string& path);
// The stand-in made an entry in the directory: it is listed anew when next
// asked for.
void entry_made_in(const std::string& path);
// The entries whose names equal `name` without regard to case, in byte order.
std::span<const Entry> spellings_of(const Listing& listing, std::string_view name);
// Forgets every listing, as at the start of a run.
void forget_listings();

} // namespace platform
