// The completion of names: the whole names that a partial Guardian name can
// become, over the names that the stand-in lists.
#include "complete.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/facts.h"
#include "platform/name_listing.h"
#include "platform/name_parts.h"

namespace completion {

namespace {

using platform::kLevels;
using platform::upshifted;

// The names below `container` that begin with `typed`, each behind `shown`
// and before `end`.
std::vector<std::string> names_starting(std::string_view node, std::span<const std::string_view> container,
                                        std::string_view typed, const std::string& shown, std::string_view end) {
    const std::string wanted = upshifted(typed);
    std::vector<std::string> names;
    for (const std::string& name : platform::names_below(node, container))
        if (name.starts_with(wanted)) names.push_back(shown + name + std::string(end));
    return names;
}

// The completions of a word on one node: $VOL.SUBVOL.FILE from its volumes
// down, or SUBVOL.FILE and FILE from the default volume and subvolume.
// `shown` is what the word holds before.
std::vector<std::string> on_node(std::string_view node, std::string_view word, std::string shown) {
    const bool volume_given = word.starts_with('$');
    if (volume_given) {
        word.remove_prefix(1);
        shown += '$';
    }
    platform::NameParts parts;
    size_t count = 0;
    // A volume comes only with its $: a word without one starts lower down.
    if (!platform::split_parts(word, parts, count) || count > (volume_given ? kLevels : kLevels - 1)) return {};
    const std::string defaults = platform::default_subvolume(); // $VOL.SUBVOL
    const size_t dot = defaults.find('.');
    std::array<std::string_view, kLevels> container = {std::string_view(defaults).substr(1, dot - 1),
                                                       std::string_view(defaults).substr(dot + 1)};
    size_t depth = volume_given ? 0 : kLevels - count;
    for (size_t i = 0; i + 1 < count; ++i) {
        container[depth++] = parts[i];
        shown += upshifted(parts[i]) + '.';
    }
    const bool file = depth == kLevels - 1;
    return names_starting(node, std::span(container).first(depth), parts[count - 1], shown, file ? "" : ".");
}

// \NODE. for each node whose name begins with `typed`, the local one too.
std::vector<std::string> nodes_named(std::string_view typed) {
    const std::string wanted = upshifted(typed);
    std::vector<std::string> names;
    for (const std::string& node : platform::node_names())
        if (node.starts_with(wanted)) names.push_back("\\" + node + ".");
    return names;
}

} // namespace

std::vector<std::string> completions(std::string_view word) {
    if (!word.starts_with('\\')) return on_node(platform::local_node(), word, "");
    const size_t dot = word.find('.');
    if (dot == std::string_view::npos) return nodes_named(word.substr(1));
    const std::string node = upshifted(word.substr(1, dot - 1));
    return on_node(node, word.substr(dot + 1), "\\" + node + ".");
}

} // namespace completion
