// The facts of a run that the host's own rooms ask for: OUT judged before it
// is opened, the settings, and the Guardian name of a host path.
#include "platform/facts.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <span>
#include <vector>

#include "files/lookup.h"
#include "names/names.h"
#include "names/settings.h"
#include "names/text_and_numbers.h"
#include "platform/guardian.h"
#include "process/startup_message.h"

namespace platform {

namespace {

// More than the longest external name.
constexpr int16_t kNameRoom = 64;

// What the host gives for a descriptor's file: its path, unless it has no
// name left.
bool path_of_descriptor(int fd, std::string& path) {
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(proc.c_str(), link, sizeof link);
    struct stat st;
    if (n <= 0 || static_cast<size_t>(n) == sizeof link || fstat(fd, &st) != 0 || st.st_nlink == 0) return false;
    path.assign(link, static_cast<size_t>(n));
    return path.starts_with('/');
}

OutFile standard_output() {
    struct stat st;
    if (isatty(STDOUT_FILENO)) return {OutKind::kTerminal, {}};
    if (fstat(STDOUT_FILENO, &st) != 0) return {OutKind::kDevice, {}};
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return {OutKind::kPipe, {}};
    if (!S_ISREG(st.st_mode)) return {OutKind::kDevice, {}};
    OutFile out{OutKind::kFile, {}};
    if (!path_of_descriptor(STDOUT_FILENO, out.path)) out.kind = OutKind::kUnnamedFile;
    return out;
}

// A disk-file name: where the stand-in finds the file, or would make it. A
// directory is accepted, as a file that then cannot be opened.
OutFile disk_file(const Name& name) {
    OutFile out{OutKind::kFile, {}};
    struct stat st;
    if (find_file(name, out.path, st) != 0) return out;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        out.kind = OutKind::kDevice;
    else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        out.kind = OutKind::kPipe;
    return out;
}

// $VOL.SUBVOL.FILE of the words vol, subvol, file; false where one is no
// legal part.
bool disk_file_name(std::span<const std::string_view> words, std::string& name) {
    for (size_t level = 0; level < kLevels; ++level) {
        if (!legal_part(words[level], kLevelChars[level])) return false;
        name += level == kVolumeLevel ? '$' : '.';
        name += upshifted(words[level]);
    }
    return true;
}

} // namespace

OutFile out_file() {
    char text[kNameRoom];
    int16_t length = 0;
    Name name;
    if (OLDFILENAME_TO_FILENAME_(kept_out_name(), text, kNameRoom, &length) != 0 || parse_name(text, length, name) != 0)
        return standard_output();
    complete_name(name);
    if (!name.process) return disk_file(name);
    if (name.volume == kHomeTerminal) return standard_output();
    return {name.volume == kSpooler ? OutKind::kSpoolerJob : OutKind::kProcess, {}};
}

const std::string& current_directory() { return settings().cwd; }

std::string absolute_host_path(std::string_view path) { return absolute_path(path, settings().cwd); }

const std::string& root() { return settings().root; }

const std::string& local_node() { return settings().node; }

std::string default_subvolume() { return "$" + settings().volume + "." + settings().subvolume; }

bool defaults_fell_back() { return settings().defaults_fell_back; }

bool said_no_g_directory() { return said_no_root(); }

bool root_set_without_g() {
    struct stat st;
    return settings().root_set && !(stat((settings().root + "/G").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

HostPathName guardian_name_of(std::string_view path, std::string& name) {
    const std::string absolute = absolute_path(path, settings().cwd);
    const std::string& top = settings().root;
    const std::string below = top == "/" ? top : top + "/";
    if (!absolute.starts_with(below)) return HostPathName::kOutsideRoot;
    const std::vector<std::string_view> words = words_of(std::string_view(absolute).substr(below.size()));
    name.clear();
    const std::span<const std::string_view> all = words;
    if (words.size() == 1 + kLevels && words[0] == "G")
        return disk_file_name(all.subspan(1), name) ? HostPathName::kNamed : HostPathName::kNoName;
    if (words.size() == 3 + kLevels && words[0] == "E" && words[2] == "G" && legal_part(words[1], kNodeChars)) {
        name = "\\" + upshifted(words[1]) + ".";
        return disk_file_name(all.subspan(3), name) ? HostPathName::kNamed : HostPathName::kNoName;
    }
    return HostPathName::kNoName;
}

} // namespace platform
