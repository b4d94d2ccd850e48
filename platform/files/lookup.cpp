// Guardian names on the host file system: <root>/G/<vol>/<subvol>/<file>, or
// <root>/E/<node>/G/... for another node, each part matched without regard to
// case.
#include "files/lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "files/directory_listing.h"
#include "names/settings.h"
#include "names/text_and_numbers.h"
#include "platform/errors.h"
#include "platform/guardian.h"

namespace platform {

namespace {

std::string lower_case(std::string text) {
    for (char& c : text)
        if (platform::is_upper_case(c)) c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The path of the first spelling of `name` in a listing of `dir`, when the
// host still has it: 0, or 11 when it is missing from the listing or gone.
int16_t listed_path(const Listing& listing, const std::string& dir, const std::string& name, std::string& path) {
    if (listing.error != 0) return listing.error;
    const std::span<const Entry> spellings = spellings_of(listing, name);
    if (spellings.empty()) return file_error::kNoSuchFile;
    path = dir + '/' + spellings.front().name;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? 0 : platform::error_of(errno);
}

// The spelling of `name` in `dir` when the host has it in another case than
// lower case; of several, the first in byte order, so that the choice is
// stable. The directory's listing of this run is trusted for what it holds,
// and listed again when it misses the name and the directory has changed
// since, so that a file made during the run is found, and a run that looks
// up many missing names in a large directory lists it once.
int16_t find_other_spelling(const std::string& dir, const std::string& name, std::string& path) {
    const bool listed = is_listed(dir);
    const int16_t error = listed_path(list_directory(dir), dir, name, path);
    return error != 0 && listed && changed_since_listed(dir) ? listed_path(list_again(dir), dir, name, path) : error;
}

// The entry `name` of `dir`: 0 with its path; 11 with the path that a new
// entry gets (lower case); or the error that kept it from being looked up.
int16_t find_entry(const std::string& dir, const std::string& name, std::string& path) {
    path = dir + '/' + lower_case(name);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return 0;
    if (errno != ENOENT) return platform::error_of(errno);
    std::string spelled;
    const int16_t error = find_other_spelling(dir, name, spelled);
    if (error == 0) path = std::move(spelled);
    return error;
}

} // namespace

int16_t find_dir(const std::string& dir, const std::string& name, std::string& path) {
    const int16_t error = find_entry(dir, name, path);
    struct stat st;
    if (error == 0 && (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return file_error::kNoSuchFile;
    return error;
}

int16_t node_dir(const std::string& node, std::string& dir) {
    const platform::Settings& s = platform::settings();
    dir = s.root;
    if (node == s.node) return 0;
    const int16_t error = find_dir(s.root + "/E", node, dir);
    return error == file_error::kNoSuchFile ? file_error::kNoSuchNode : error;
}

namespace {

// On a failure `dir` is what the volume's directory would be, where the node
// has one: the node's directory as the host spells it, the volume in lower
// case.
int16_t volume_dir(const platform::Name& name, std::string& dir) {
    std::string network;
    if (const int16_t error = node_dir(name.node, network)) return error;
    const int16_t error = find_dir(network + "/G", name.volume, dir);
    return error == file_error::kNoSuchFile ? file_error::kNoSuchDevice : error;
}

// The directory that holds the entry `path`.
std::string parent_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

int16_t make_dir(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0)
        entry_made_in(parent_of(path));
    else if (errno != EEXIST)
        return platform::error_of(errno);
    return 0;
}

enum class JobName : uint8_t { kOther, kNumber, kPastTheLast };

// A name that is a decimal number without leading zeros is a job, its number
// read as a 64-bit value; one past the last such value is a job too.
JobName job_name(std::string_view name, uint64_t& n) {
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos ||
        (name[0] == '0' && name.size() > 1))
        return JobName::kOther;
    const bool fits = std::from_chars(name.data(), name.data() + name.size(), n).ec == std::errc{};
    return fits ? JobName::kNumber : JobName::kPastTheLast;
}

// The highest job number of a spooler location (0 when it has none), or 45
// for a job whose number is past the last 64-bit value.
int16_t highest_job(const std::string& dir, uint64_t& highest) {
    highest = 0;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return platform::error_of(errno);
    bool past_last = false;
    for (const dirent* entry = nullptr; !past_last && (entry = readdir(d)) != nullptr;) {
        uint64_t n = 0;
        const JobName kind = job_name(entry->d_name, n);
        if (kind == JobName::kNumber) highest = std::max(highest, n);
        past_last = kind == JobName::kPastTheLast;
    }
    closedir(d);
    return past_last ? file_error::kFileFull : 0;
}

// The path of a name whose every part the host has in lower case, as new
// files are made: the spelling that the part-by-part search finds first.
std::string lower_case_path(const platform::Name& name) {
    const platform::Settings& s = platform::settings();
    std::string path = s.root;
    if (name.node != s.node) path += "/E/" + lower_case(name.node);
    return path + "/G/" + lower_case(name.volume) + '/' + lower_case(name.subvolume) + '/' + lower_case(name.file);
}

} // namespace

int16_t check_regular(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return platform::error_of(errno);
    return S_ISREG(st.st_mode) ? 0 : file_error::kNotEditFile;
}

int16_t open_regular(const std::string& path, int flags, int& fd, struct stat& st) {
    fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return platform::error_of(errno);
    int16_t error = 0;
    if (fstat(fd, &st) != 0)
        error = platform::error_of(errno);
    else if (!S_ISREG(st.st_mode))
        error = file_error::kNotEditFile;
    if (error != 0) close(fd);
    return error;
}

int16_t find_file(const platform::Name& name, std::string& path, struct stat& st) {
    platform::before_lookup();
    // One lookup for a name that the host has in lower case instead of two
    // for each of its parts, and its status the caller's: a command file
    // opened then costs this stat and the open's fstat (the bench row
    // "stat-family calls per command file opened" of bench/system_calls.py
    // counts them).
    path = lower_case_path(name);
    if (stat(path.c_str(), &st) == 0) return 0;
    std::string volume, subvolume;
    if (const int16_t error = volume_dir(name, volume)) {
        if (!volume.empty()) path = volume + '/' + lower_case(name.subvolume) + '/' + lower_case(name.file);
        return error;
    }
    if (const int16_t error = find_dir(volume, name.subvolume, subvolume)) {
        path = volume + '/' + lower_case(name.subvolume) + '/' + lower_case(name.file);
        return error;
    }
    if (const int16_t error = find_entry(subvolume, name.file, path)) return error;
    return stat(path.c_str(), &st) == 0 ? 0 : platform::error_of(errno);
}

int16_t file_for_writing(const platform::Name& name, std::string& path) {
    platform::before_lookup();
    std::string volume, subvolume;
    if (const int16_t error = volume_dir(name, volume)) return error;
    const int16_t error = find_dir(volume, name.subvolume, subvolume);
    if (error == file_error::kNoSuchFile) {
        if (const int16_t made = make_dir(subvolume)) return made;
    } else if (error != 0) {
        return error;
    }
    const int16_t found = find_entry(subvolume, name.file, path);
    // The caller makes the file.
    if (found == file_error::kNoSuchFile) entry_made_in(subvolume);
    return found;
}

int16_t create_spool_job(const std::string& location, int& fd) {
    std::string dir = platform::settings().root + "/spool";
    if (const int16_t error = make_dir(dir)) return error;
    dir += '/' + (location.empty() ? std::string("default") : lower_case(location));
    if (const int16_t error = make_dir(dir)) return error;
    uint64_t n = 0;
    if (const int16_t error = highest_job(dir, n)) return error;
    return create_job_above(dir, n, fd);
}

int16_t create_job_above(const std::string& dir, uint64_t n, int& fd) {
    // O_EXCL makes each number one run's own; a number taken meanwhile is
    // skipped. The numbers are never wrapped: after the last one, none is left.
    while (n != UINT64_MAX) {
        const std::string job = dir + '/' + std::to_string(++n);
        fd = open(job.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
        if (fd >= 0) return 0;
        if (errno != EEXIST) return platform::error_of(errno);
    }
    return file_error::kFileFull;
}

} // namespace platform
