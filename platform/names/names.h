// Inside the stand-in: the parsed form of names, shared by its name
// procedures and its file procedures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/name_parts.h"

namespace platform {

// The longest parts of a name, in letters and digits.
constexpr size_t kNodeChars = 7;
constexpr size_t kVolumeChars = 6;
constexpr size_t kSubvolumeChars = 8; // a file name too
constexpr size_t kProcessChars = 5;
constexpr size_t kQualifierChars = 7;

// The bytes of the longest node name: its backslash and kNodeChars letters
// and digits.
constexpr size_t kLongestNodeName = 1 + kNodeChars;

// The n bytes at a and at b are the same; the same but for the case of
// their letters.
bool same_bytes(const char* a, const char* b, int16_t n);
bool same_upshifted(const char* a, const char* b, int16_t n);

// 1 to `max` ASCII letters and digits, a letter first: one part of a name.
bool legal_part(std::string_view part, size_t max);
// The longest part of each level of a disk file's name.
constexpr size_t kLevelChars[kLevels] = {kVolumeChars, kSubvolumeChars, kSubvolumeChars};

// A legal external name, split into its parts, without the backslash, the $
// or the #. Parts that the name leaves out are empty.
struct Name {
    bool process = false; // $S, $S.#LOC, $TERM: no subvolume, no file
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

// The home terminal: standard output, under this process name.
constexpr const char* kHomeTerminal = "TERM";
// The spooler's process name.
constexpr const char* kSpooler = "S";

} // namespace platform
