// STRIPMYNODENAME_ and ZVK_STRIPMYNODENAME_ against a plain copy: a name of
// any length up to past the longest move, beginning with 0 to all of the
// bytes of the local node's prefix (3 to 9 of them: every range of the
// prefix's compare), in either case, cut at any limit, gives the count and
// exactly the bytes of a plain copy; no byte is read outside the name or
// written outside the bytes shown.
//
// Input: a flag byte, a limit byte, the count of the prefix's bytes that
// the name begins with, then the name's other bytes. Flag bits: 1-4 the
// local node's name, the first 1 + (bits % 7) letters of PRODUCT (PROD is
// the sandbox's own); 8 the prefix's bytes in lower case; 16 the second
// entry name. The limit is its byte modulo 65, the count its byte modulo
// the prefix's length + 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "output/display.h"
#include "platform/testing.h"
#include "support/sandbox.h"

namespace {

constexpr std::string_view kNodeLetters = "PRODUCT";
constexpr size_t kMaxLimit = 64;
// Past the last range of moves (49 bytes and more go by a call).
constexpr size_t kMaxName = 64;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

char upshifted(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char downshifted(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The local node's prefix, its backslash, name and period; the run begun
// anew when the node changes.
std::string local_prefix(size_t node_letters) {
    static size_t letters_now = 0;
    const std::string node = "\\" + std::string(kNodeLetters.substr(0, node_letters));
    if (node_letters != letters_now) {
        setenv("GUARDIAN_NODE", node.c_str(), 1);
        std::string error;
        check(platform::testing::begin_run(&error));
        letters_now = node_letters;
    }
    return node + ".";
}

bool begins_with(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (upshifted(name[i]) != prefix[i]) return false;
    return true;
}

// The display form, as a plain copy.
std::string_view shown(std::string_view name, std::string_view prefix, size_t limit) {
    if (begins_with(name, prefix)) name.remove_prefix(prefix.size());
    return name.substr(0, limit);
}

// A heap block of exactly the bytes' size, so that a byte read or written
// outside it is caught, also when there are none.
std::unique_ptr<char[]> block_of(std::string_view bytes) {
    std::unique_ptr<char[]> block(new char[bytes.size()]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

// Each byte other than the one expected there: one left unwritten shows.
std::string unlike(std::string_view expected) {
    std::string bytes(expected);
    for (char& c : bytes) c = static_cast<char>(c ^ 1);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The root and the other settings, for the whole process.
    static test_support::Sandbox sandbox;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const size_t limit = data[1] % (kMaxLimit + 1);
    const std::string prefix = local_prefix(1 + (flags & 15) % kNodeLetters.size());
    std::string name = prefix.substr(0, data[2] % (prefix.size() + 1));
    if (flags & 8)
        for (char& c : name) c = downshifted(c);
    name.append(reinterpret_cast<const char*>(data + 3), size - 3);
    if (name.size() > kMaxName) return 0;

    const std::string_view expected = shown(name, prefix, limit);
    const auto in = block_of(name);
    const auto out = block_of(unlike(expected));
    const auto procedure = (flags & 16) ? ZVK_STRIPMYNODENAME_ : STRIPMYNODENAME_;
    int16_t count = -1;
    procedure(in.get(), static_cast<int16_t>(name.size()), out.get(), static_cast<int16_t>(limit), &count);
    check(count == static_cast<int16_t>(expected.size()));
    check(std::memcmp(out.get(), expected.data(), expected.size()) == 0);
    return 0;
}
