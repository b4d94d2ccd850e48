// Inside the stand-in: the entries of a host directory with the kind of each,
// for the procedures that look names up or offer them.
#pragma once

#include <string>
#include <vector>

namespace hostfs {

enum class EntryKind { DIRECTORY, REGULAR_FILE, OTHER };

struct Entry {
    std::string name;
    EntryKind kind;
};

// The entries of the host directory at `path`, without . and .., in the order
// that the host gives them. A symbolic link has the kind of what it points to,
// OTHER when that is nothing. Empty when the directory cannot be read.
std::vector<Entry> list_directory(const std::string& path);

} // namespace hostfs
