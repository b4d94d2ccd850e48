// STRIPMYNODENAME_ and ZVK_STRIPMYNODENAME_ against a plain copy: a name of
// any length up to past the longest move, with the local node's prefix in
// either case, another node's or none, cut at any limit, gives the count and
// exactly the bytes of a plain copy; no byte is read outside the name or
// written outside the bytes shown.
//
// Input: a flag byte, a limit byte, then the name's bytes after the start
// that the flag sets. Flag bits: 1-2 the start, none, "\PROD." (the local
// node of the sandbox), "\prod." or "\PRODX." (another node that begins
// like it); 4 the second entry name. The limit is its byte modulo 65.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "output/out.h"
#include "support/sandbox.h"

namespace {

constexpr std::string_view kLocalPrefix = "\\PROD.";
constexpr std::string_view kStarts[] = {"", kLocalPrefix, "\\prod.", "\\PRODX."};
constexpr size_t kMaxLimit = 64;
// Past the last range of moves (49 bytes and more go by a call).
constexpr size_t kMaxName = 64;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

char upshifted(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool begins_with_local_prefix(std::string_view name) {
    if (name.size() < kLocalPrefix.size()) return false;
    for (size_t i = 0; i < kLocalPrefix.size(); ++i)
        if (upshifted(name[i]) != kLocalPrefix[i]) return false;
    return true;
}

// The display form, as a plain copy.
std::string_view shown(std::string_view name, size_t limit) {
    if (begins_with_local_prefix(name)) name.remove_prefix(kLocalPrefix.size());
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
    // The local node \PROD, for the whole process.
    static test_support::Sandbox sandbox;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t limit = data[1] % (kMaxLimit + 1);
    const std::string name = std::string(kStarts[flags & 3]) +
                             std::string(reinterpret_cast<const char*>(data + 2), size - 2);
    if (name.size() > kMaxName) return 0;

    const std::string_view expected = shown(name, limit);
    const auto in = block_of(name);
    const auto out = block_of(unlike(expected));
    const auto procedure = (flags & 4) ? ZVK_STRIPMYNODENAME_ : STRIPMYNODENAME_;
    int16_t count = -1;
    procedure(in.get(), static_cast<int16_t>(name.size()), out.get(), static_cast<int16_t>(limit),
              &count);
    check(count == static_cast<int16_t>(expected.size()));
    check(std::memcmp(out.get(), expected.data(), expected.size()) == 0);
    return 0;
}
