// The command interpreter's startup message, built from the host command
// line and kept for INITIALIZER.
#include "process/startup_message.h"

#include <cstring>
#include <string_view>

#include "names/names.h"
#include "names/settings.h"
#include "platform/guardian.h"

namespace {

// The leading fields of the startup message, which the program does not read.
constexpr size_t kDefaultsAt = 2;
// Wide enough for $ and a volume of six, or a subvolume of eight.
constexpr size_t kDefaultFieldBytes = 8;
constexpr size_t kInAt = 18;
// One byte is kept for the zero that ends the text.
constexpr size_t kTextMax = kStartupTextBytes - 1;

// Static, because INITIALIZER and kept_out_name hand out pointers into it.
int16_t kept_message[kStartupMessageBytes / 2];
int16_t kept_length = 0;

// Returns false in every case so that callers can return its result directly; `error` may be null.
bool refuse_with(std::string* error, const std::string& fault) {
    if (error != nullptr) *error = fault;
    return false;
}

// A refusal that shows what the user wrote: on one line, and short.
bool refuse_with(std::string* error, const std::string& fault, std::string_view given) {
    constexpr size_t kShownMax = 40;
    std::string shown;
    // The cast keeps bytes from 80 hex up out of the test for control characters where char is
    // signed.
    for (const char c : given.substr(0, kShownMax))
        shown += static_cast<unsigned char>(c) < ' ' || c == '\x7f' ? '?' : c;
    if (given.size() > kShownMax) shown += "...";
    return refuse_with(error, fault + ": " + shown);
}

void put_default(char* field, std::string_view text) {
    // The text must fit the field: its size is not checked here and rests on the limits of the
    // settings.
    std::memset(field, ' ', kDefaultFieldBytes);
    std::memcpy(field, text.data(), text.size());
}

void put_home_terminal(char* field) {
    platform::Name terminal;
    terminal.process = true;
    terminal.volume = platform::kHomeTerminal;
    platform::internal_form(terminal, field);
}

bool put_out_name(std::string_view text, char* field, std::string* error) {
    platform::Name name;
    // Checked before the cast, which would turn a size of 65537 into 1 and parse only the first
    // character.
    if (text.size() > static_cast<size_t>(INT16_MAX) ||
        platform::parse_name(text.data(), static_cast<int16_t>(text.size()), name) != 0)
        return refuse_with(error, "illegal OUT file name", text);
    platform::complete_name(name);
    if (platform::internal_form(name, field)) return true;
    // internal_form fails for two reasons; a negative number tells a node without a directory from
    // one whose number is too high.
    if (platform::node_number(name.node) < 0)
        return refuse_with(error, "OUT file on a node that has no directory", text);
    return refuse_with(error,
                       "OUT file on a node past the " + std::to_string(platform::kHighestNodeNumber) +
                           " that node numbers can name",
                       text);
}

// The run-option list between the slashes: OUT and a file name.
bool read_run_options(const platform::CommandLine& line, char* out_field, std::string* error) {
    if (line.run_option.empty()) return refuse_with(error, "empty run-option list");
    // The size is compared first, or OUTX would pass on its first three letters.
    if (line.run_option.size() != 3 || FILENAME_COMPARE_(line.run_option.data(), 3, "OUT", 3) != 0)
        return refuse_with(error, "unknown run option", line.run_option);
    if (line.out_name.empty()) return refuse_with(error, "run option OUT without a file name");
    return put_out_name(line.out_name, out_field, error);
}

} // namespace

// Fills in the defaults and both terminal names first, then lets an OUT option overwrite the
// second. After a refusal the message is partly filled and `length` is untouched, so neither may
// be used.
bool platform::build_startup_message(const CommandLine& line, int16_t* message, int16_t* length, std::string* error) {
    char* bytes = reinterpret_cast<char*>(message);
    std::memset(bytes, 0, kStartupMessageBytes);
    // All bits set, so the first two bytes are FF in either byte order.
    message[0] = -1;
    const platform::Settings& s = platform::settings();
    put_default(bytes + kDefaultsAt, "$" + s.volume);
    put_default(bytes + kDefaultsAt + kDefaultFieldBytes, s.subvolume);
    put_home_terminal(bytes + kInAt);
    put_home_terminal(bytes + kStartupOutAt);

    if (line.has_run_options) {
        if (!line.run_options_closed) return refuse_with(error, "run-option list without its closing /");
        if (!read_run_options(line, bytes + kStartupOutAt, error)) return false;
    }
    if (line.text.size() > kTextMax)
        return refuse_with(error, "parameter text longer than " + std::to_string(kTextMax) + " bytes");
    // copy adds no zero byte; the memset above has supplied it, and the length counts it: 66 + 19
    // + 1 = 86 for 19 characters.
    line.text.copy(bytes + kStartupTextAt, line.text.size());
    *length = static_cast<int16_t>(kStartupTextAt + line.text.size() + 1);
    return true;
}

bool platform::build_startup_message(int argc, const char* const* argv, int16_t* message, int16_t* length,
                                     std::string* error) {
    return build_startup_message(read_command_line({argv, static_cast<size_t>(argc)}), message, length, error);
}

bool platform::keep_startup_message(const CommandLine& line, std::string* error) {
    // Builds in place, so a refused line overwrites the message kept before; the program must not
    // be entered after one.
    return build_startup_message(line, kept_message, &kept_length, error);
}

// The offset is in bytes and the array in words: 42 / 2 = 21.
const int16_t* platform::kept_out_name() { return kept_message + kStartupOutAt / 2; }

int16_t INITIALIZER(int16_t*, int16_t*, StartupProc startup) {
    // Calls the program's procedure before returning, with no control block or pass-through and a
    // match of 0.
    startup(nullptr, nullptr, kept_message, kept_length, 0);
    return 0;
}
