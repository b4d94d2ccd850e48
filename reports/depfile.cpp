// The depfile: the listing's rule for make, written whole beside the old one
// and renamed over it, so that a build never reads half of one.
#include "reports/depfile.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/host_writes.h"
#include "platform/signals_held_off.h"
#include "platform/standard_error.h"
#include "reports/escaping.h"
#include "reports/whole_file.h"

namespace reports {

namespace {

// A host path made absolute from the physical current directory, the part
// that exists resolved by the host, links and all, the rest taken by its
// words (., .. and repeated slashes), as the host would make it: so that a
// file whose directories are not made yet has its path too.
std::string physical_path(std::string_view path) {
    char at[PATH_MAX];
    std::string resolved = path.starts_with('/') ? "/" : getcwd(at, sizeof at) != nullptr ? at : ".";
    bool exists = true;
    for (size_t from = 0; from <= path.size();) {
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string_view word = path.substr(from, end - from);
        from = end + 1;
        if (word.empty() || word == ".") continue;
        if (word == "..") {
            resolved.resize(std::max<size_t>(resolved.rfind('/'), 1));
            continue;
        }
        const std::string next = (resolved == "/" ? resolved : resolved + "/") + std::string(word);
        exists = exists && realpath(next.c_str(), at) != nullptr;
        resolved = exists ? std::string(at) : next;
    }
    return resolved;
}

// A path that begins with ~, which make expands, made absolute.
std::string unexpanded(std::string path) {
    if (!path.starts_with('~')) return path;
    char cwd[PATH_MAX];
    return getcwd(cwd, sizeof cwd) == nullptr ? path : std::string(cwd) + "/" + path;
}

bool is_plain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || byte >= 128 ||
           std::string_view("/._-+,@~").find(c) != std::string_view::npos;
}

// A path as make reads it back, and Ninja too: a blank, # and : after a
// backslash, $ doubled. False for a path that holds any other byte, which
// one of the two misreads.
bool escaped_for_make(std::string_view raw, std::string& escaped) {
    for (const char c : unexpanded(std::string(raw))) {
        if (c == ' ' || c == '#' || c == ':')
            escaped += '\\';
        else if (c == '$')
            escaped += '$';
        else if (!is_plain(c))
            return false;
        escaped += c;
    }
    return true;
}

// The rule and its empty rules, one name a line, each line of the rule but
// its last continued; empty with the first path, target first, that cannot
// stand in it.
std::string rule_text(const std::string& target, std::span<const std::string> prerequisites, std::string& refused) {
    std::string text;
    if (!escaped_for_make(target, text)) {
        refused = target;
        return {};
    }
    text += ':';
    std::string empty_rules;
    for (const std::string& path : prerequisites) {
        std::string escaped;
        if (!escaped_for_make(path, escaped)) {
            refused = path;
            return {};
        }
        text += " \\\n " + escaped;
        empty_rules += escaped + ":\n";
    }
    return text + "\n" + empty_rules;
}

// FILE replaced whole by `text`: 0, or the errno that left it as it was.
// From the new file's creation to its rename or removal no ending signal
// lands, so that no stop but SIGKILL leaves it behind.
int replace_whole(std::string_view file, const std::string& text) {
    const platform::SignalsHeldOff held(ending_signals());
    WholeFile whole;
    if (const int failure = whole.open(file)) return failure;
    if (const int failure = platform::write_all(whole.fd(), text.data(), text.size())) return failure;
    return whole.replace();
}

} // namespace

std::string target_of(std::string_view out_path) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return physical_path(out_path);
    return std::filesystem::path(physical_path(out_path)).lexically_relative(cwd).string();
}

bool is_out_file(std::string_view file, std::string_view out_path) {
    struct stat out;
    struct stat st;
    if (whole_file_host.stat(std::string(out_path).c_str(), &out) != 0)
        return physical_path(file) == physical_path(out_path);
    return whole_file_host.stat(std::string(file).c_str(), &st) == 0 && st.st_dev == out.st_dev &&
           st.st_ino == out.st_ino;
}

bool write_depfile(std::string_view file, std::string_view target, std::span<const std::string> prerequisites) {
    const std::string shown = escaped_path(file);
    if (is_one_of(file, prerequisites)) {
        platform::say_own_line(shown + " not written: it is a command file of the listing");
        return false;
    }
    std::string refused;
    const std::string text = rule_text(std::string(target), prerequisites, refused);
    if (text.empty()) {
        platform::say_own_line(shown + " not written: " + escaped_path(refused) + " cannot stand in a depfile");
        return false;
    }
    if (const int failure = replace_whole(file, text)) {
        platform::say_own_line("--depfile " + shown + ": " + platform::error_text(platform::error_of(failure)));
        return false;
    }
    return true;
}

} // namespace reports
