// The depfile: the listing's rule for make, written whole beside the old one
// and renamed over it, so that a build never reads half of one.
#include "depfile_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/host_writes.h"
#include "platform/signals_held_off.h"
#include "platform/standard_error.h"
#include "reports/depfile.h"
#include "reports/escaping.h"

namespace reports {

namespace {

// A host path with its directory resolved by the host, links and all, and
// its last word kept, so that a file not yet made has one too; as it is
// where the directory does not resolve.
std::string physical_path(std::string_view path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string_view::npos ? "." : slash == 0 ? "/" : std::string(path.substr(0, slash));
    char resolved[PATH_MAX];
    if (realpath(dir.c_str(), resolved) == nullptr) return std::string(path);
    const std::string_view word = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string top = resolved;
    return (top == "/" ? top : top + "/") + std::string(word);
}

// OUT's host file as the rule names it from the current directory, both
// taken physically: whatever links lead there, make runs in getcwd().
std::string target_of(std::string_view out_path) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return physical_path(out_path);
    return std::filesystem::path(physical_path(out_path)).lexically_relative(cwd).string();
}

bool is_plain(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || byte >= 128 ||
           std::string_view("/._-+,@~").find(c) != std::string_view::npos;
}

// A path as make reads it back, and Ninja too: a blank, # and : after a
// backslash, $ doubled. False for a path that holds any other byte, which
// one of the two misreads.
bool escaped_for_make(std::string_view path, std::string& escaped) {
    for (const char c : path) {
        if (c == ' ' || c == '#' || c == ':') escaped += '\\';
        else if (c == '$') escaped += '$';
        else if (!is_plain(c)) return false;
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

// The new file beside FILE, which only this process names.
std::string new_file_beside(std::string_view file) { return std::string(file) + "." + std::to_string(getpid()) + ".new"; }

int write_new_file(const std::string& path, const std::string& text) {
    unlink(path.c_str()); // left by a run of the same number that SIGKILL ended
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int failure = platform::write_all(fd, text.data(), text.size());
    if (close(fd) != 0 && failure == 0) failure = errno;
    return failure;
}

// FILE replaced whole by `text`: 0, or the errno that left it as it was.
// From the new file's creation to its rename or removal no ending signal
// lands, so that no stop but SIGKILL leaves it behind.
int replace_whole(std::string_view file, const std::string& text) {
    const std::string beside = new_file_beside(file);
    const platform::SignalsHeldOff held;
    int failure = write_new_file(beside, text);
    if (failure == 0 && rename(beside.c_str(), std::string(file).c_str()) != 0) failure = errno;
    if (failure != 0) unlink(beside.c_str());
    return failure;
}

} // namespace

bool is_out_file(std::string_view file, std::string_view out_path) {
    struct stat out;
    struct stat st;
    if (stat(std::string(out_path).c_str(), &out) != 0) return physical_path(file) == physical_path(out_path);
    return stat(std::string(file).c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino;
}

bool write_depfile(std::string_view file, std::string_view out_path, std::span<const std::string> prerequisites) {
    std::string refused;
    const std::string text = rule_text(target_of(out_path), prerequisites, refused);
    if (text.empty()) {
        platform::say_on_stderr("flatcmds: " + escaped_path(file) + " not written: " + escaped_path(refused) +
                                " cannot stand in a depfile");
        return false;
    }
    if (const int failure = replace_whole(file, text)) {
        platform::say_on_stderr("flatcmds: " + escaped_path(file) + ": " + platform::error_text(platform::error_of(failure)));
        return false;
    }
    return true;
}

} // namespace reports
