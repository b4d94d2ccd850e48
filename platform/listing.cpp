// Host directory listings: each entry's name and kind, symbolic links
// followed. Reads the host file system only.
#include "platform/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace hostfs {

namespace {

EntryKind kind_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::DIRECTORY;
    return S_ISREG(mode) ? EntryKind::REGULAR_FILE : EntryKind::OTHER;
}

// The listing tells the kind of most entries; a symbolic link, or an entry on
// a file system that does not tell, costs a look at the file itself.
EntryKind kind_of(int dir_fd, const dirent& entry) {
    switch (entry.d_type) {
    case DT_DIR: return EntryKind::DIRECTORY;
    case DT_REG: return EntryKind::REGULAR_FILE;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return EntryKind::OTHER;
    }
    struct stat st;
    return fstatat(dir_fd, entry.d_name, &st, 0) == 0 ? kind_of_mode(st.st_mode) : EntryKind::OTHER;
}

bool is_dot_or_dot_dot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

} // namespace

std::vector<Entry> list_directory(const std::string& path) {
    std::vector<Entry> entries;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return entries;
    while (const dirent* entry = readdir(d))
        if (!is_dot_or_dot_dot(entry->d_name)) entries.push_back({entry->d_name, kind_of(dirfd(d), *entry)});
    closedir(d);
    return entries;
}

} // namespace hostfs
