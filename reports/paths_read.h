// The host paths of the command files that a listing read, each once, in
// the order first opened: what --files writes and the depfile lists.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace reports {

class PathsRead {
public:
    // True the first time that `path` is read.
    bool add(const std::string& path) {
        if (!seen_.insert(path).second) return false;
        paths_.push_back(path);
        return true;
    }
    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
    std::unordered_set<std::string> seen_;
};

} // namespace reports
