// The start-up's builder of the startup message over every command line:
// never beyond the 596 bytes of the message; a refused line always says why;
// an accepted one holds the parameter text the command interpreter's rules
// give, with its zero byte, inside the message, and an OUT name that reads
// back.
//
// Input: the arguments after the program name, separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/guardian.h"
#include "platform/testing.h"
#include "support/sandbox.h"

namespace {

// The layout, kept here apart from guardian.h's on purpose: the target checks
// the message that the stand-in builds against the layout as documented.
constexpr size_t kTextAt = 66;
constexpr size_t kOutAt = 42;
constexpr size_t kTextMax = 529;
constexpr size_t kMaxArgs = 64;
constexpr int16_t kNameRoom = 36;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

std::string_view without_blanks_around(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The joined arguments without the blanks before them.
std::string command_line(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + args[i];
    return line.substr(std::min(line.size(), line.find_first_not_of(' ')));
}

// What follows the run-option list, if there is one; false when the list is
// not closed.
bool parameter_text(const std::vector<std::string>& args, std::string& text) {
    const std::string line = command_line(args);
    std::string_view rest = line;
    if (rest.starts_with('/')) {
        const size_t close = rest.find('/', 1);
        if (close == std::string_view::npos) return false;
        rest.remove_prefix(close + 1);
    }
    text = without_blanks_around(rest);
    return true;
}

void check_out_name(const char* message) {
    int16_t words[12];
    std::memcpy(words, message + kOutAt, sizeof words);
    char name[kNameRoom];
    int16_t length = -1;
    check(OLDFILENAME_TO_FILENAME_(words, name, kNameRoom, &length) == 0);
    check(length > 0 && length <= kNameRoom);
    char resolved[kNameRoom];
    int16_t resolved_length = -1;
    check(FILENAME_RESOLVE_(name, length, resolved, kNameRoom, &resolved_length, 1) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Settings pinned, and two other nodes for OUT names that carry one.
    static test_support::Sandbox sandbox;
    sandbox.mkdir("E/dev");
    sandbox.mkdir("E/zz");
    check(platform::testing::begin_run(nullptr)); // which reads the node table
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= size && args.size() < kMaxArgs;) {
        const size_t end = std::min(input.find('\0', at), size);
        args.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    if (size == 0) args.clear();
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    // Exactly the message's size, so that a byte beyond it is caught.
    const std::unique_ptr<int16_t[]> message(new int16_t[kStartupMessageBytes / 2]);
    int16_t length = -1;
    std::string error;
    const bool accepted = platform::testing::build_startup_message(static_cast<int>(argv.size()), argv.data(),
                                                                   message.get(), &length, &error);

    std::string text;
    const bool closed = parameter_text(args, text);
    if (!accepted) {
        check(!error.empty() && error.find('\n') == std::string::npos);
        // Without a run-option list only a text too long is refused.
        check(command_line(args).starts_with('/') || text.size() > kTextMax);
        return 0;
    }
    check(closed && text.size() <= kTextMax);
    check(length == static_cast<int16_t>(kTextAt + text.size() + 1));
    const char* bytes = reinterpret_cast<const char*>(message.get());
    check(std::memcmp(bytes + kTextAt, text.data(), text.size()) == 0);
    for (size_t i = kTextAt + text.size(); i < kStartupMessageBytes; ++i) check(bytes[i] == 0);
    check_out_name(bytes);
    return 0;
}
