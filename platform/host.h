// Inside the stand-in: the settings and the parsed form of names, shared by
// its name procedures and its file procedures. Nothing outside platform/
// includes this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The longest parts of a name, in letters and digits.
constexpr size_t kNodeChars = 7;
constexpr size_t kVolumeChars = 6;
constexpr size_t kSubvolumeChars = 8; // a file name too
constexpr size_t kProcessChars = 5;
constexpr size_t kQualifierChars = 7;

// A node's name with its backslash fits in this many bytes.
constexpr size_t kNodeNameBytes = 1 + kNodeChars;

struct Settings {
    // The current directory: PWD when it names `.` by an absolute path
    // without . or .. words (as bash's pwd), else the physical one.
    std::string cwd;
    // The host directory that stands for the network: made absolute from cwd
    // and cleaned by its words, links not followed.
    std::string root;
    std::string node;      // local node name: upper case, without the backslash
    // The same with its backslash, blank-filled to one word, which
    // NODENUMBER_TO_NODENAME_ gives whole.
    char node_name[kNodeNameBytes];
    int16_t node_name_length;
    std::string volume;    // default volume: upper case, without the $
    std::string subvolume; // default subvolume: upper case
    uint16_t os_version;   // as TOSVERSION reports it
    bool root_found;       // GUARDIAN_ROOT is set, or a G directory was found
    // The nodes numbered from 1, in this order: each directory under <root>/E/
    // with a legal node name other than the local node's, upper case, as they
    // were at the start of the run.
    std::vector<std::string> other_nodes;
};

// The start of a run, the one step before any other use of the stand-in:
// forgets whatever an earlier run in this process left (open files, a BREAK,
// a lost write, the directories listed) and reads the four GUARDIAN_ settings
// from the environment, and the node table.
// False, with one line that names the variable, when one is set but not well
// formed; that one then takes its default.
bool begin_run(std::string* error);
// begin_run's reading of the settings.
bool read_settings(std::string* error);
// Every lookup of a name on the host calls this first: without a root that
// holds G nothing can be found, and the first lookup of a run says why.
void before_lookup();

// `path` made absolute from `cwd` and cleaned by its words, as `realpath -s`
// does: no ., .., repeated or trailing /; links are not followed.
std::string absolute_path(std::string_view path, std::string_view cwd);

// The default local node of a host so named: its name up to the first
// period (db1 of db1.example.com), upshifted, when that is a legal node name;
// else LOCAL.
std::string node_of_host_name(std::string_view host_name);

// The text that a procedure was handed with its length: none for a null
// text or a negative length.
inline std::string_view handed_text(const char* text, int16_t length) {
    return {text, text == nullptr || length < 0 ? 0 : static_cast<size_t>(length)};
}

// One line on standard error: `line` and its LF in one write.
void say_on_stderr(std::string_view line);

// The settings that begin_run read; using them before is a programming error.
const Settings& settings();

// The n bytes at a and at b are the same; the same but for the case of
// their letters.
bool same_bytes(const char* a, const char* b, int16_t n);
bool same_upshifted(const char* a, const char* b, int16_t n);

// 1 to `max` ASCII letters and digits, a letter first: one part of a name.
bool legal_part(std::string_view part, size_t max);
// The text, or one byte, with its ASCII letters upshifted.
std::string upshifted(std::string_view text);
inline char upshifted(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// An ASCII capital letter.
inline bool is_upper_case(char c) { return c >= 'A' && c <= 'Z'; }

// The levels of a disk file's name below its node, and the longest part of
// each.
constexpr size_t kVolumeLevel = 0;
constexpr size_t kFileLevel = 2;
constexpr size_t kLevels = 3;
constexpr size_t kLevelChars[kLevels] = {kVolumeChars, kSubvolumeChars, kSubvolumeChars};

// The parts of a name between its periods: at most a node and the levels.
using NameParts = std::array<std::string_view, 1 + kLevels>;
// `text` split at its periods into `parts`, and their count; false for a
// period too many.
bool split_parts(std::string_view text, NameParts& parts, size_t& count);

// A legal external name, split into its parts, without the backslash, the $
// or the #. Parts that the name leaves out are empty.
struct Name {
    bool process = false;  // $S, $S.#LOC, $TERM: no subvolume, no file
    std::string node;
    std::string volume;    // the process name, for a process
    std::string subvolume; // the qualifier, for a process
    std::string file;
};

// 0, or 13 for an illegal name. The parts keep the case they were given in.
int16_t parse_name(const char* text, int16_t length, Name& name);
// Fills the missing parts from the defaults and the local node, and upshifts.
void complete_name(Name& name);
// The network form, \NODE.$VOL.SUBVOL.FILE (a process: $S or $S.#LOC).
std::string external_form(const Name& name);

// The highest node number that the internal form holds, in one byte.
constexpr int32_t kHighestNodeNumber = UINT8_MAX;
// The internal form (12 words) of a completed name into `out`, 24 bytes.
// False when its node has no number, or one above kHighestNodeNumber.
bool internal_form(const Name& name, char* out);

// The node numbers of the internal form: 0 for the local node, then the node
// table's. -1 when the node has no number.
int32_t node_number(const std::string& node);
// The node of a number; empty when none has it.
std::string node_of_number(int32_t number);

// The home terminal: standard output, under this process name.
constexpr const char* kHomeTerminal = "TERM";
// The spooler's process name.
constexpr const char* kSpooler = "S";

} // namespace host
