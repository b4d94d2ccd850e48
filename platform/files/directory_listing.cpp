// Host directories read once a run, and again only when they have changed:
// their entries and the kind of each, kept in the order of their upshifted
// names so that a name in any case is found by a binary search.
#include "files/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "names/names.h"
#include "names/text_and_numbers.h"
#include "platform/errors.h"

namespace platform {

namespace {

std::unordered_map<std::string, Listing> listings;

// Upshifted names compared byte by byte: <0, 0 or >0.
int compare_upshifted(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(platform::upshifted(a[i]));
        const auto y = static_cast<unsigned char>(platform::upshifted(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool listed_before(const Entry& a, const Entry& b) {
    const int order = compare_upshifted(a.name, b.name);
    return order != 0 ? order < 0 : a.name < b.name;
}

EntryKind kind_of_mode(mode_t mode) {
    return S_ISDIR(mode) ? EntryKind::kDirectory : S_ISREG(mode) ? EntryKind::kRegularFile : EntryKind::kOther;
}

// The kind from the directory entry, or from the file itself for a symbolic
// link and on a file system that does not say.
EntryKind kind_of(DIR* d, const dirent& entry) {
    struct stat st;
    switch (entry.d_type) {
    case DT_DIR:
        return EntryKind::kDirectory;
    case DT_REG:
        return EntryKind::kRegularFile;
    case DT_LNK:
    case DT_UNKNOWN:
        return fstatat(dirfd(d), entry.d_name, &st, 0) == 0 ? kind_of_mode(st.st_mode) : EntryKind::kOther;
    default:
        return EntryKind::kOther;
    }
}

Listing read_listing(const std::string& path) {
    Listing listing;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) {
        listing.error = platform::error_of(errno);
        return listing;
    }
    struct stat st;
    if (fstat(dirfd(d), &st) == 0) {
        listing.modified = st.st_mtim;
        listing.changed = st.st_ctim;
    }
    while (const dirent* entry = readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") listing.entries.push_back({std::string(name), kind_of(d, *entry)});
    }
    closedir(d);
    std::sort(listing.entries.begin(), listing.entries.end(), listed_before);
    return listing;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Orders an entry against a name without regard to case, either way round.
struct UpshiftedOrder {
    bool operator()(const Entry& entry, std::string_view name) const { return compare_upshifted(entry.name, name) < 0; }
    bool operator()(std::string_view name, const Entry& entry) const { return compare_upshifted(name, entry.name) < 0; }
};

} // namespace

const Listing& list_directory(const std::string& path) {
    const auto found = listings.find(path);
    return found != listings.end() ? found->second : list_again(path);
}

bool is_listed(const std::string& path) { return listings.count(path) != 0; }

bool changed_since_listed(const std::string& path) {
    const auto found = listings.find(path);
    struct stat st;
    if (found == listings.end() || stat(path.c_str(), &st) != 0) return true;
    const Listing& listing = found->second;
    return !same_time(st.st_mtim, listing.modified) || !same_time(st.st_ctim, listing.changed);
}

const Listing& list_again(const std::string& path) { return listings[path] = read_listing(path); }

std::span<const Entry> spellings_of(const Listing& listing, std::string_view name) {
    const auto [first, last] = std::equal_range(listing.entries.begin(), listing.entries.end(), name, UpshiftedOrder{});
    return {first, last};
}

void entry_made_in(const std::string& path) { listings.erase(path); }

void forget_listings() { listings.clear(); }

} // namespace platform
