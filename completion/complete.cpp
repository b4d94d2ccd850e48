// The completion of names: the whole names that a partial Guardian name can
// become, read from the host directories that the lookup of names uses. Reads
// the settings and the host file system, never writes to either.
#include "completion/complete.h"

#include <algorithm>
#include <span>

#include "names/names.h"
#include "names/text_and_numbers.h"
#include "names/settings.h"
#include "files/lookup.h"
#include "files/directory_listing.h"

namespace platform {

namespace {

bool all_lower_case(const std::string& name) {
    return std::none_of(name.begin(), name.end(), platform::is_upper_case);
}

// The spelling of one name that the lookup takes: the lower-case one, else
// the first in byte order, as the listing keeps them.
const Entry& spelling_taken(std::span<const Entry> spellings) {
    const auto lower = std::find_if(spellings.begin(), spellings.end(),
                                    [](const Entry& entry) { return all_lower_case(entry.name); });
    return lower != spellings.end() ? *lower : spellings.front();
}

// The names of a host directory's entries of one kind that are legal parts
// and begin with `typed` (upper case), each behind `shown` and before `end`,
// in name order. Of several spellings of one name, the one that the lookup
// takes decides its kind.
std::vector<std::string> entries_named(const std::string& dir, EntryKind kind, size_t max,
                                       const std::string& typed, const std::string& shown,
                                       const std::string& end) {
    const Listing& listing = list_directory(dir);
    std::vector<std::string> names;
    for (size_t at = 0; at < listing.entries.size();) {
        const std::span<const Entry> spellings = spellings_of(listing, listing.entries[at].name);
        at += spellings.size();
        const Entry& entry = spelling_taken(spellings);
        const std::string name = platform::upshifted(entry.name);
        if (entry.kind == kind && platform::legal_part(entry.name, max) && name.starts_with(typed))
            names.push_back(shown + name + end);
    }
    return names;
}

// The completions of a word on one node whose host directory is `node`:
// $VOL.SUBVOL.FILE from its volumes down, or SUBVOL.FILE and FILE from the
// default volume and subvolume. `shown` is what the word holds before.
std::vector<std::string> on_node(const std::string& node, std::string_view word, std::string shown) {
    const bool volume_given = word.starts_with('$');
    if (volume_given) {
        word.remove_prefix(1);
        shown += '$';
    }
    platform::NameParts parts;
    size_t count = 0;
    // A volume comes only with its $: a word without one starts lower down.
    if (!platform::split_parts(word, parts, count) || count > (volume_given ? platform::kLevels : platform::kLevels - 1))
        return {};
    const size_t first = volume_given ? platform::kVolumeLevel : platform::kLevels - count;
    const platform::Settings& s = platform::settings();
    const std::string defaults[] = {s.volume, s.subvolume};
    std::string dir = node + "/G";
    for (size_t level = platform::kVolumeLevel; level < first; ++level) {
        std::string below;
        if (find_dir(dir, defaults[level], below) != 0) return {};
        dir = below;
    }
    for (size_t i = 0; i + 1 < count; ++i) {
        const std::string part(parts[i]);
        std::string below;
        if (!platform::legal_part(part, platform::kLevelChars[first + i]) || find_dir(dir, part, below) != 0) return {};
        dir = below;
        shown += platform::upshifted(part) + '.';
    }
    const size_t last = first + count - 1;
    const bool file = last == platform::kFileLevel;
    return entries_named(dir, file ? EntryKind::kRegularFile : EntryKind::kDirectory, platform::kLevelChars[last],
                         platform::upshifted(parts[count - 1]), shown, file ? "" : ".");
}

// \NODE. for each node whose name begins with `typed`, the local one too.
std::vector<std::string> nodes_named(std::string_view typed) {
    const std::string wanted = platform::upshifted(typed);
    std::vector<std::string> names;
    for (int32_t number = 0;; ++number) {
        const std::string node = platform::node_of_number(number);
        if (node.empty()) break;
        if (node.starts_with(wanted)) names.push_back("\\" + node + ".");
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> completions(std::string_view word) {
    std::string node = platform::settings().node;
    std::string shown;
    if (word.starts_with('\\')) {
        const size_t dot = word.find('.');
        if (dot == std::string_view::npos) return nodes_named(word.substr(1));
        const std::string_view given = word.substr(1, dot - 1);
        if (!platform::legal_part(given, platform::kNodeChars)) return {};
        node = platform::upshifted(given);
        shown = "\\" + node + ".";
        word.remove_prefix(dot + 1);
    }
    std::string dir;
    if (node_dir(node, dir) != 0) return {};
    return on_node(dir, word, shown);
}

} // namespace platform
