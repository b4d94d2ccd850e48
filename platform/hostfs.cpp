// Guardian names on the host file system: <root>/G/<vol>/<subvol>/<file>, or
// <root>/E/<node>/G/... for another node, each part matched without regard to
// case.
#include "platform/hostfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/errors.h"
#include "platform/guardian.h"

namespace hostfs {

namespace {

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The spelling of `name` in `dir` when only another case than lower case has
// it; of several, the first in byte order, so that the choice is stable.
int16_t scan_for(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return host::error_of(errno);
    found.clear();
    while (const dirent* entry = readdir(d))
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && (found.empty() || found > entry->d_name))
            found = entry->d_name;
    closedir(d);
    return found.empty() ? fserr::NO_SUCH_FILE : 0;
}

// The entry `name` of `dir`: 0 with its path; 11 with the path that a new
// entry gets (lower case); or the error that kept it from being looked up.
int16_t find_entry(const std::string& dir, const std::string& name, std::string& path) {
    path = dir + '/' + lower_case(name);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return 0;
    if (errno != ENOENT) return host::error_of(errno);
    std::string spelling;
    const int16_t error = scan_for(dir, name, spelling);
    if (error == 0) path = dir + '/' + spelling;
    return error;
}

} // namespace

int16_t find_dir(const std::string& dir, const std::string& name, std::string& path) {
    const int16_t error = find_entry(dir, name, path);
    struct stat st;
    if (error == 0 && (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return fserr::NO_SUCH_FILE;
    return error;
}

int16_t node_dir(const std::string& node, std::string& dir) {
    const host::Settings& s = host::settings();
    dir = s.root;
    if (node == s.node) return 0;
    const int16_t error = find_dir(s.root + "/E", node, dir);
    return error == fserr::NO_SUCH_FILE ? fserr::NO_SUCH_NODE : error;
}

namespace {

int16_t volume_dir(const host::Name& name, std::string& dir) {
    std::string network;
    if (const int16_t error = node_dir(name.node, network)) return error;
    const int16_t error = find_dir(network + "/G", name.volume, dir);
    return error == fserr::NO_SUCH_FILE ? fserr::NO_SUCH_DEVICE : error;
}

int16_t make_dir(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST ? 0 : host::error_of(errno);
}

// The highest job number of a spooler location; 0 when it has none.
uint32_t highest_job(const std::string& dir) {
    uint32_t highest = 0;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return highest;
    while (const dirent* entry = readdir(d)) {
        const char* end = entry->d_name + std::strlen(entry->d_name);
        uint32_t n = 0;
        const auto [stop, ec] = std::from_chars(entry->d_name, end, n);
        if (ec == std::errc{} && stop == end && n > highest) highest = n;
    }
    closedir(d);
    return highest;
}

// The path of a name whose every part the host has in lower case, as new
// files are made: the spelling that the part-by-part search finds first.
std::string lower_case_path(const host::Name& name) {
    const host::Settings& s = host::settings();
    std::string path = s.root;
    if (name.node != s.node) path += "/E/" + lower_case(name.node);
    return path + "/G/" + lower_case(name.volume) + '/' + lower_case(name.subvolume) + '/' +
           lower_case(name.file);
}

} // namespace

int16_t check_regular(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return host::error_of(errno);
    return S_ISREG(st.st_mode) ? 0 : fserr::NOT_EDIT_FILE;
}

int16_t open_regular(const std::string& path, int flags, int& fd, struct stat& st) {
    fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return host::error_of(errno);
    int16_t error = 0;
    if (fstat(fd, &st) != 0) error = host::error_of(errno);
    else if (!S_ISREG(st.st_mode)) error = fserr::NOT_EDIT_FILE;
    if (error != 0) close(fd);
    return error;
}

int16_t find_file(const host::Name& name, std::string& path) {
    host::before_lookup();
    // One lookup for the usual name instead of two for each of its parts.
    path = lower_case_path(name);
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return 0;
    std::string volume, subvolume;
    if (const int16_t error = volume_dir(name, volume)) return error;
    if (const int16_t error = find_dir(volume, name.subvolume, subvolume)) return error;
    return find_entry(subvolume, name.file, path);
}

int16_t file_for_writing(const host::Name& name, std::string& path) {
    host::before_lookup();
    std::string volume, subvolume;
    if (const int16_t error = volume_dir(name, volume)) return error;
    const int16_t error = find_dir(volume, name.subvolume, subvolume);
    if (error == fserr::NO_SUCH_FILE) {
        if (const int16_t made = make_dir(subvolume)) return made;
    } else if (error != 0) {
        return error;
    }
    return find_entry(subvolume, name.file, path);
}

int16_t create_spool_job(const std::string& location, int& fd) {
    std::string dir = host::settings().root + "/spool";
    if (const int16_t error = make_dir(dir)) return error;
    dir += '/' + (location.empty() ? std::string("default") : lower_case(location));
    if (const int16_t error = make_dir(dir)) return error;
    // O_EXCL makes each number one run's own; a number taken meanwhile is skipped.
    for (uint32_t n = highest_job(dir) + 1;; ++n) {
        const std::string job = dir + '/' + std::to_string(n);
        fd = open(job.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0) return 0;
        if (errno != EEXIST) return host::error_of(errno);
    }
}

} // namespace hostfs
