#include "files/line_take.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// Bytes that end right before a page that cannot be touched, so that a read
// or a write past the last of them faults, with or without a sanitizer.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t size) {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t usable = (size + page - 1) / page * page;
        length_ = usable + page;
        void* pages = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<char*>(pages);
        end_ = base_ + usable;
        mprotect(end_, page, PROT_NONE);
    }
    ~GuardedBytes() { munmap(base_, length_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    // The last `count` bytes before the guard page.
    char* last(size_t count) const { return end_ - count; }
    char* end() const { return end_; }

private:
    char* base_;
    size_t length_;
    char* end_;
};

// The chain reader's limit, and limits about a chunk's size.
constexpr int16_t kLimits[] = {123, 0, 5, 15, 16, 17, 127};

// `length` printable bytes, so no LF and no CR.
std::string text(size_t length) {
    std::string bytes(length, ' ');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>('!' + i % 90);
    return bytes;
}

// The forms of a line as it stands in the file: every length up to past the
// chain reader's limit, a CR before the LF at lengths about a chunk's size
// and the limit, CRs that stay in the line, zero bytes.
std::vector<std::string> line_forms() {
    std::vector<std::string> forms;
    for (size_t length = 0; length <= 130; ++length) forms.push_back(text(length) + "\n");
    for (const size_t length : std::initializer_list<size_t>{0, 1, 15, 16, 17, 31, 32, 122, 123, 124})
        forms.push_back(text(length) + "\r\n");
    forms.push_back("\r\r\n");
    forms.push_back("a\rb\n");
    forms.push_back("\0\n"s);
    forms.push_back("x\0y\n"s);
    forms.push_back(text(16) + "\0"s + text(20) + "\n");
    return forms;
}

const std::string kFollowing = "the next line\n";

// What the line at the start of `valid` is: its length, the bytes up to the
// one after its LF, and whether it must be taken; `length` -1 when it must
// not be (no LF among the valid bytes, or too long).
struct Expected {
    int16_t length;
    size_t next;
    bool must_take;
};

Expected expected(const std::string& valid, int16_t max_length) {
    const size_t lf = valid.find('\n');
    if (lf == std::string::npos) return {-1, 0, false};
    const size_t length = lf > 0 && valid[lf - 1] == '\r' ? lf - 1 : lf;
    if (static_cast<ptrdiff_t>(length) > max_length) return {-1, 0, false};
    const size_t window = (static_cast<size_t>(max_length) / 16 + 1) * 16;
    const bool must_take = static_cast<ptrdiff_t>(lf) <= max_length && valid.size() >= window;
    return {static_cast<int16_t>(length), lf + 1, must_take};
}

// Every form, with as many valid bytes after its start as there are from
// none to well past what is ever read: the block's end cuts the form, ends it
// as a last line without its LF, or lets the following lines be seen.
TEST(LineTake, EveryLineFormAtEveryDistanceToTheBlocksEnd) {
    GuardedBytes block(4096);
    for (const int16_t max_length : kLimits) {
        GuardedBytes buffer(static_cast<size_t>(max_length));
        char* const line = buffer.last(static_cast<size_t>(max_length));
        for (const std::string& form : line_forms()) {
            std::string bytes = form;
            while (bytes.size() < 300) bytes += kFollowing;
            for (size_t valid = 0; valid <= bytes.size(); ++valid) {
                const std::string seen = bytes.substr(0, valid);
                std::memcpy(block.last(valid), seen.data(), valid);
                const platform::TakenLine got = platform::take_line(block.last(valid), block.end(), line, max_length);
                const Expected want = expected(seen, max_length);
                const auto where = [&] {
                    return testing::PrintToString(form) + " with " + std::to_string(valid) + " valid bytes, limit " +
                           std::to_string(max_length);
                };
                ASSERT_TRUE(got.taken || !want.must_take) << where();
                if (!got.taken) continue;
                ASSERT_NE(want.length, -1) << where();
                ASSERT_EQ(got.length, want.length) << where();
                ASSERT_EQ(got.next, want.next) << where();
                ASSERT_EQ(std::string(line, static_cast<size_t>(got.length)),
                          seen.substr(0, static_cast<size_t>(want.length)))
                    << where();
            }
        }
    }
}

TEST(LineTake, NegativeLimitTakesNothing) {
    GuardedBytes block(4096);
    const std::string lines = "\n" + text(200) + "\n";
    std::memcpy(block.last(lines.size()), lines.data(), lines.size());
    EXPECT_FALSE(platform::take_line(block.last(lines.size()), block.end(), block.end(), -1).taken);
}

} // namespace
