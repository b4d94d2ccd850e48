// The names that exist, read from the host directories that the lookup of
// names uses. Reads the settings and the host file system, never writes to
// either.
#include "platform/name_listing.h"

#include <algorithm>

#include "files/directory_listing.h"
#include "files/lookup.h"
#include "names/names.h"
#include "names/settings.h"
#include "names/text_and_numbers.h"

namespace platform {

namespace {

bool all_lower_case(const std::string& name) { return std::none_of(name.begin(), name.end(), is_upper_case); }

// The spelling of one name that the lookup takes: the lower-case one, else
// the first in byte order, as the listing keeps them.
const Entry& spelling_taken(std::span<const Entry> spellings) {
    const auto lower =
        std::find_if(spellings.begin(), spellings.end(), [](const Entry& entry) { return all_lower_case(entry.name); });
    return lower != spellings.end() ? *lower : spellings.front();
}

// The names of a host directory's entries of one kind that are legal parts,
// upshifted, in name order. Of several spellings of one name, the one that
// the lookup takes decides its kind.
std::vector<std::string> entries_named(const std::string& dir, EntryKind kind, size_t max) {
    const Listing& listing = list_directory(dir);
    std::vector<std::string> names;
    for (size_t at = 0; at < listing.entries.size();) {
        const std::span<const Entry> spellings = spellings_of(listing, listing.entries[at].name);
        at += spellings.size();
        const Entry& entry = spelling_taken(spellings);
        if (entry.kind == kind && legal_part(entry.name, max)) names.push_back(upshifted(entry.name));
    }
    return names;
}

} // namespace

std::vector<std::string> node_names() {
    std::vector<std::string> names = settings().other_nodes;
    names.push_back(settings().node);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> names_below(std::string_view node, std::span<const std::string_view> parts) {
    if (parts.size() >= kLevels || !legal_part(node, kNodeChars)) return {};
    std::string dir;
    if (node_dir(upshifted(node), dir) != 0) return {};
    dir += "/G";
    for (size_t level = 0; level < parts.size(); ++level) {
        const std::string part(parts[level]);
        std::string below;
        if (!legal_part(part, kLevelChars[level]) || find_dir(dir, part, below) != 0) return {};
        dir = below;
    }
    const size_t level = parts.size();
    return entries_named(dir, level == kFileLevel ? EntryKind::kRegularFile : EntryKind::kDirectory,
                         kLevelChars[level]);
}

} // namespace platform
