// Names: the parsing and completion of external names, the internal form,
// and the name procedures built on them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "names/names.h"
#include "names/settings.h"
#include "names/text_and_numbers.h"
#include "platform/guardian.h"
#include "process/observing.h"

namespace platform {

namespace {

bool is_letter(char c) { return is_upper_case(upshifted(c)); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A part after its leading mark (backslash, $ or #), when it has that mark.
bool legal_marked(std::string_view part, char mark, size_t max) {
    return !part.empty() && part[0] == mark && legal_part(part.substr(1), max);
}

// $S or $S.#LOC.
bool parse_process(const NameParts& parts, size_t count, Name& name) {
    if (count > 2 || !legal_marked(parts[0], '$', kProcessChars)) return false;
    if (count == 2 && !legal_marked(parts[1], '#', kQualifierChars)) return false;
    name.process = true;
    name.volume = parts[0].substr(1);
    if (count == 2) name.subvolume = parts[1].substr(1);
    return true;
}

// [\node.][[$volume.]subvolume.]file: the parts after the node are the
// lowest levels, and a volume has its $.
bool parse_disk_file(const NameParts& parts, size_t count, Name& name) {
    size_t i = 0;
    if (!parts[0].empty() && parts[0][0] == '\\') {
        if (!legal_marked(parts[0], '\\', kNodeChars)) return false;
        name.node = parts[0].substr(1);
        i = 1;
    }
    const size_t left = count - i;
    if (left < 1 || left > kLevels) return false;
    std::string* const fields[kLevels] = {&name.volume, &name.subvolume, &name.file};
    for (size_t level = kLevels - left; level < kLevels; ++level, ++i) {
        std::string_view part = parts[i];
        if (level == kVolumeLevel) {
            if (!part.starts_with('$')) return false;
            part.remove_prefix(1);
        }
        if (!legal_part(part, kLevelChars[level])) return false;
        *fields[level] = part;
    }
    return true;
}

// The internal form: three fields of four words. On another node the first
// word holds the backslash and the node number, and the volume, without its
// $, takes the six bytes after it.
constexpr size_t kFieldBytes = 8;
constexpr size_t kSubvolumeAt = 8;
constexpr size_t kFileAt = 16;
constexpr size_t kNetworkVolumeAt = 2;

// Blank-fills a field and puts `text` at its start.
void put_blank_filled(char* field, size_t width, std::string_view text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// One field without its blank fill.
std::string_view field_text(const char* field, size_t width) {
    size_t n = width;
    while (n > 0 && field[n - 1] == ' ') --n;
    return {field, n};
}

// The external text of an internal name, still to be checked: a shape that
// no name has (an empty field inside it, say) does not parse.
std::string internal_text(const char* b, const std::string& node) {
    if (!node.empty()) {
        std::string text = "\\" + node + ".$";
        text += field_text(b + kNetworkVolumeAt, kFieldBytes - kNetworkVolumeAt);
        return text + "." + std::string(field_text(b + kSubvolumeAt, kFieldBytes)) + "." +
               std::string(field_text(b + kFileAt, kFieldBytes));
    }
    std::string text(field_text(b, kFieldBytes));
    for (size_t at : {kSubvolumeAt, kFileAt}) {
        const std::string_view part = field_text(b + at, kFieldBytes);
        if (!part.empty()) text += "." + std::string(part);
    }
    return text;
}

size_t bytes_allowed(int16_t max_length) { return static_cast<size_t>(std::max<int16_t>(max_length, 0)); }

// Copies `text`, cut to `max_length`, and stores the count.
void put_name(std::string_view text, char* out, int16_t max_length, int16_t* length) {
    const size_t n = std::min(text.size(), bytes_allowed(max_length));
    if (n > 0) std::memcpy(out, text.data(), n);
    *length = static_cast<int16_t>(n);
}

// A backslash and the node, cut to `max_length`, and the count.
void put_node_name(std::string_view node, char* out, int16_t max_length, int16_t* length) {
    const size_t n = std::min(node.size() + 1, bytes_allowed(max_length));
    if (n > 0) {
        out[0] = '\\';
        std::memcpy(out + 1, node.data(), n - 1);
    }
    *length = static_cast<int16_t>(n);
}

} // namespace

bool same_bytes(const char* a, const char* b, int16_t n) {
    return n >= 0 && std::memcmp(a, b, static_cast<size_t>(n)) == 0;
}

bool same_upshifted(const char* a, const char* b, int16_t n) {
    for (int16_t i = 0; i < n; ++i)
        if (a[i] != b[i] && upshifted(a[i]) != upshifted(b[i])) return false;
    return true;
}

bool split_parts(std::string_view text, NameParts& parts, size_t& count) {
    count = 0;
    for (size_t start = 0;;) {
        if (count == parts.size()) return false;
        const size_t dot = text.find('.', start);
        parts[count++] = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

bool legal_part(std::string_view part, size_t max) {
    if (part.empty() || part.size() > max || !is_letter(part[0])) return false;
    return std::all_of(part.begin(), part.end(), [](char c) { return is_letter(c) || is_digit(c); });
}

int16_t parse_name(const char* text, int16_t length, Name& name) {
    name = Name{};
    NameParts parts;
    size_t count = 0;
    if (text == nullptr || length <= 0 || !split_parts({text, static_cast<size_t>(length)}, parts, count))
        return file_error::kIllegalName;
    if (parse_process(parts, count, name) || parse_disk_file(parts, count, name)) return 0;
    name = Name{};
    return file_error::kIllegalName;
}

void complete_name(Name& name) {
    const Settings& s = settings();
    if (!name.process) {
        if (name.node.empty()) name.node = s.node;
        if (name.volume.empty()) name.volume = s.volume;
        if (name.subvolume.empty()) name.subvolume = s.subvolume;
    }
    for (std::string* part : {&name.node, &name.volume, &name.subvolume, &name.file}) *part = upshifted(*part);
}

std::string external_form(const Name& name) {
    if (name.process) return "$" + name.volume + (name.subvolume.empty() ? "" : ".#" + name.subvolume);
    std::string text;
    if (!name.node.empty()) text += "\\" + name.node + ".";
    if (!name.volume.empty()) text += "$" + name.volume + ".";
    if (!name.subvolume.empty()) text += name.subvolume + ".";
    return text + name.file;
}

bool internal_form(const Name& name, char* out) {
    const int32_t number = name.process ? 0 : node_number(name.node);
    if (number < 0 || number > kHighestNodeNumber) return false;
    if (number == 0) {
        put_blank_filled(out, kFieldBytes, "$" + name.volume);
        const bool qualifier = name.process && !name.subvolume.empty();
        put_blank_filled(out + kSubvolumeAt, kFieldBytes, qualifier ? "#" + name.subvolume : name.subvolume);
    } else {
        out[0] = '\\';
        out[1] = static_cast<char>(number);
        put_blank_filled(out + kNetworkVolumeAt, kFieldBytes - kNetworkVolumeAt, name.volume);
        put_blank_filled(out + kSubvolumeAt, kFieldBytes, name.subvolume);
    }
    put_blank_filled(out + kFileAt, kFieldBytes, name.file);
    return true;
}

} // namespace platform

int16_t OLDFILENAME_TO_FILENAME_(const int16_t* old_name, char* file_name, int16_t max_length, int16_t* length) {
    *length = 0;
    const char* bytes = reinterpret_cast<const char*>(old_name);
    std::string node;
    if (bytes[0] == '\\') {
        node = platform::node_of_number(static_cast<unsigned char>(bytes[1]));
        if (node.empty()) return file_error::kNoSuchNode;
    }
    const std::string text = platform::internal_text(bytes, node);
    platform::Name name;
    if (platform::parse_name(text.data(), static_cast<int16_t>(text.size()), name) != 0)
        return file_error::kIllegalName;
    if (text.size() > platform::bytes_allowed(max_length)) return file_error::kIllegalCount;
    platform::put_name(text, file_name, max_length, length);
    return 0;
}

// Once a file: out of line in the flattened listing loop, whose line path it
// would crowd (the speed hint "FILENAME_RESOLVE_ out of line", bench/hints.md).
// Inlined there, it also has g++ 12's link-time optimisation warn of a
// memcpy bound that cannot occur (-Wstringop-overflow).
[[gnu::noinline]] int16_t FILENAME_RESOLVE_(const char* partial_name, int16_t partial_length, char* full_name,
                                            int16_t max_length, int16_t* full_length, int16_t /*options*/) {
    platform::Name name;
    int16_t error = platform::parse_name(partial_name, partial_length, name);
    std::string full;
    if (error == 0) {
        platform::complete_name(name);
        full = platform::external_form(name);
        if (full.size() > platform::bytes_allowed(max_length)) error = file_error::kIllegalCount;
    }
    if (error == 0) {
        platform::put_name(full, full_name, max_length, full_length);
        return 0;
    }
    const size_t given = partial_name == nullptr ? 0 : platform::bytes_allowed(partial_length);
    platform::keep_unresolved({partial_name, given});
    platform::put_name({partial_name, given}, full_name, max_length, full_length);
    return error;
}

int16_t FILENAME_COMPARE_(const char* name1, int16_t len1, const char* name2, int16_t len2) {
    if (len1 != len2) return 1;
    // Names equal byte for byte, as most equal names are, need no upshift.
    if (platform::same_bytes(name1, name2, len1)) return 0;
    return len1 >= 0 && platform::same_upshifted(name1, name2, len1) ? 0 : 1;
}

int16_t NODENUMBER_TO_NODENAME_(const int32_t* node_number, char* node_name, int16_t max_length, int16_t* name_length) {
    // The local node's name is one word of the settings, moved whole where
    // the room holds it: it is asked for with every name shown (the
    // speed hint "the local node's name moved as a word", bench/hints.md).
    if (node_number == nullptr) {
        const platform::Settings& s = platform::settings();
        if (max_length < static_cast<int16_t>(platform::kLongestNodeName)) {
            platform::put_node_name(s.node, node_name, max_length, name_length);
        } else {
            std::memcpy(node_name, s.node_name, platform::kLongestNodeName);
            *name_length = s.node_name_length;
        }
        return 0;
    }
    const std::string node = platform::node_of_number(*node_number);
    if (node.empty()) {
        *name_length = 0;
        return file_error::kNoSuchNode;
    }
    platform::put_node_name(node, node_name, max_length, name_length);
    return 0;
}
