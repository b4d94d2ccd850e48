// The network as this host sets it up: the four GUARDIAN_ settings, read from
// the environment with their defaults, and the node table, read once a run;
// TOSVERSION reports the release setting.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "files/directory_listing.h"
#include "names/names.h"
#include "names/settings.h"
#include "names/text_and_numbers.h"
#include "platform/guardian.h"
#include "platform/standard_error.h"

namespace platform {

namespace {

Settings current;
bool loaded = false;
bool no_root_said = false;

// The release that the stand-in reports when GUARDIAN_OSVERSION is not set.
constexpr char kDefaultReleaseLetter = 'L';
constexpr int kDefaultReleaseNumber = 21;
constexpr const char* kDefaultNode = "LOCAL";
constexpr const char* kDefaultVolume = "SYSTEM";
constexpr const char* kDefaultSubvolume = "SYSTEM";

// Keeps the first fault only, with the value as set, escaped: configure
// reports one line. A path's backslashes are doubled, a name's are not.
bool keep_first_fault(std::string& problem, const std::string& fault, std::string_view value, bool path) {
    if (problem.empty()) problem = fault + ": " + escaped_for_line(value, path);
    return false;
}

// "1 to max", for the longest part of a name in a fault.
std::string one_to(size_t max) { return "1 to " + std::to_string(max); }

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool without_dot_words(std::string_view path) {
    const std::vector<std::string_view> words = words_of(path);
    return std::none_of(words.begin(), words.end(), [](std::string_view w) { return w == "." || w == ".."; });
}

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// As bash's pwd shows it: PWD when it is an absolute path without . or ..
// words that names `.`, so that a volume entered through a symbolic link
// counts; else the physical path.
std::string current_directory() {
    const char* pwd = std::getenv("PWD");
    if (pwd != nullptr && pwd[0] == '/' && without_dot_words(pwd) && same_file(pwd, "."))
        return absolute_path(pwd, "/");
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

// The nearest directory from `cwd` upward that has a G subdirectory; false,
// with `cwd` itself, when there is none.
bool default_root(const std::string& cwd, std::string& root) {
    for (std::string dir = cwd;;) {
        if (is_directory(dir + "/G")) {
            root = dir;
            return true;
        }
        const size_t slash = dir.rfind('/');
        if (slash == std::string::npos || dir == "/") {
            root = cwd;
            return false;
        }
        dir = slash == 0 ? "/" : dir.substr(0, slash);
    }
}

bool root_setting(const std::string& cwd, Settings& s, std::string& problem) {
    const char* value = std::getenv("GUARDIAN_ROOT");
    s.root_found = true;
    const std::string given = value != nullptr && *value != '\0' ? absolute_path(value, cwd) : "";
    s.root_set = !given.empty() && is_directory(given);
    if (s.root_set) {
        s.root = given;
        return true;
    }
    s.root_found = default_root(cwd, s.root) || value != nullptr;
    return value == nullptr || keep_first_fault(problem, "GUARDIAN_ROOT is not a directory", value, true);
}

bool node_setting(std::string& node, std::string& problem) {
    const char* value = std::getenv("GUARDIAN_NODE");
    if (value != nullptr && value[0] == '\\' && legal_part(value + 1, kNodeChars)) {
        node = upshifted(value + 1);
        return true;
    }
    char host_name[HOST_NAME_MAX + 1] = {};
    node = node_of_host_name(gethostname(host_name, HOST_NAME_MAX) == 0 ? host_name : "");
    return value == nullptr ||
           keep_first_fault(problem,
                            "GUARDIAN_NODE is not \\ and " + one_to(kNodeChars) + " letters and digits, a letter first",
                            value, false);
}

// $VOL.SUBVOL, in either case.
bool split_defaults(std::string_view text, std::string& volume, std::string& subvolume) {
    const size_t dot = text.find('.');
    if (text.substr(0, 1) != "$" || dot == std::string_view::npos) return false;
    const std::string_view vol = text.substr(1, dot - 1), sub = text.substr(dot + 1);
    if (!legal_part(vol, kVolumeChars) || !legal_part(sub, kSubvolumeChars)) return false;
    volume = upshifted(vol);
    subvolume = upshifted(sub);
    return true;
}

// The volume and subvolume of a current directory <root>/G/<vol>/<subvol>.
bool defaults_of_directory(const std::string& cwd, const std::string& root, std::string& volume,
                           std::string& subvolume) {
    const std::string prefix = (root == "/" ? "" : root) + "/G/";
    if (cwd.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = cwd.substr(prefix.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return false;
    rest[slash] = '.';
    return split_defaults("$" + rest, volume, subvolume);
}

bool defaults_setting(const std::string& cwd, Settings& s, std::string& problem) {
    const char* value = std::getenv("GUARDIAN_DEFAULTS");
    s.defaults_fell_back = false;
    if (value != nullptr && split_defaults(value, s.volume, s.subvolume)) return true;
    s.defaults_fell_back = !defaults_of_directory(cwd, s.root, s.volume, s.subvolume);
    if (s.defaults_fell_back) {
        s.volume = kDefaultVolume;
        s.subvolume = kDefaultSubvolume;
    }
    return value == nullptr ||
           keep_first_fault(problem,
                            "GUARDIAN_DEFAULTS is not $VOL.SUBVOL (" + one_to(kVolumeChars) + " and " +
                                one_to(kSubvolumeChars) + " letters and digits, each a letter first)",
                            value, false);
}

uint16_t release_code(char letter, int number) {
    return static_cast<uint16_t>(((letter + kReleaseLetterOffset) << 8) | number);
}

bool release_setting(uint16_t& os_version, std::string& problem) {
    const char* raw = std::getenv("GUARDIAN_OSVERSION");
    const std::string_view value = raw != nullptr ? raw : "";
    const bool digits =
        value.size() >= 2 && value.size() <= 3 && value.find_first_not_of("0123456789", 1) == std::string_view::npos;
    if (digits && is_upper_case(value[0])) {
        os_version = release_code(value[0], std::atoi(value.data() + 1));
        return true;
    }
    os_version = release_code(kDefaultReleaseLetter, kDefaultReleaseNumber);
    return raw == nullptr ||
           keep_first_fault(problem, "GUARDIAN_OSVERSION is not a capital letter and a number from 0 to 99", value,
                            false);
}

// The node table: the nodes other than the local one that have a directory
// under <root>/E/, upper case, in name order (the listing's); two directories
// that differ only in case are one node.
std::vector<std::string> other_nodes(const std::string& root, const std::string& local) {
    std::vector<std::string> nodes;
    for (const platform::Entry& entry : platform::list_directory(root + "/E").entries) {
        if (entry.kind != platform::EntryKind::kDirectory || !legal_part(entry.name, kNodeChars)) continue;
        std::string node = upshifted(entry.name);
        if (node != local && (nodes.empty() || nodes.back() != node)) nodes.push_back(std::move(node));
    }
    return nodes;
}

} // namespace

std::vector<std::string_view> words_of(std::string_view path) {
    std::vector<std::string_view> words;
    for (size_t start = 0; start < path.size();) {
        const size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) words.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return words;
}

std::string absolute_path(std::string_view path, std::string_view cwd) {
    const std::string joined = path.starts_with('/') ? std::string(path) : std::string(cwd) + '/' + std::string(path);
    std::string cleaned = std::filesystem::path(joined).lexically_normal().string();
    // lexically_normal keeps the / after a last word that it took away (and
    // a // alone), where the words leave none.
    while (cleaned.size() > 1 && cleaned.ends_with('/')) cleaned.pop_back();
    return cleaned;
}

std::string node_of_host_name(std::string_view host_name) {
    const std::string_view first = host_name.substr(0, host_name.find('.'));
    return legal_part(first, kNodeChars) ? upshifted(first) : kDefaultNode;
}

bool read_settings(std::string* error) {
    std::string problem;
    Settings s;
    s.cwd = current_directory();
    bool ok = root_setting(s.cwd, s, problem);
    ok = node_setting(s.node, problem) && ok;
    ok = defaults_setting(s.cwd, s, problem) && ok;
    ok = release_setting(s.os_version, problem) && ok;
    s.other_nodes = other_nodes(s.root, s.node);
    std::memset(s.node_name, ' ', kLongestNodeName);
    s.node_name[0] = '\\';
    std::memcpy(s.node_name + 1, s.node.data(), s.node.size());
    s.node_name_length = static_cast<int16_t>(s.node.size() + 1);
    current = std::move(s);
    loaded = true;
    no_root_said = false;
    if (!ok && error != nullptr) *error = problem;
    return ok;
}

const Settings& settings() {
    assert(loaded && "platform::begin_run comes first");
    return current;
}

void before_lookup() {
    if (settings().root_found || no_root_said) return;
    no_root_said = true;
    say_own_line("no G directory in the current directory or above it; set GUARDIAN_ROOT to the "
                 "directory that holds G");
}

bool said_no_root() { return no_root_said; }

int32_t node_number(const std::string& node) {
    const std::string wanted = upshifted(node);
    if (wanted == settings().node) return 0;
    const std::vector<std::string>& nodes = settings().other_nodes;
    const auto it = std::lower_bound(nodes.begin(), nodes.end(), wanted);
    return it == nodes.end() || *it != wanted ? -1 : static_cast<int32_t>(it - nodes.begin()) + 1;
}

std::string node_of_number(int32_t number) {
    if (number == 0) return settings().node;
    const std::vector<std::string>& nodes = settings().other_nodes;
    if (number < 0 || static_cast<size_t>(number) > nodes.size()) return {};
    return nodes[static_cast<size_t>(number) - 1];
}

} // namespace platform

uint16_t TOSVERSION() { return platform::settings().os_version; }
