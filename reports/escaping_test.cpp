// C's escapes on the lines of standard error: every byte below 32 and 127,
// and a path's backslash; nothing else.
#include "reports/escaping.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Escaping, EscapesTheBytesThatWouldBreakALine) {
    struct Case {
        std::string text;
        std::string as_text;
        std::string as_path;
    };
    // Only newline, tab and return get letters; \a, byte 7, becomes \007, always three digits. The
    // NUL is built by count, since a string made from a literal would end before it. Bytes from
    // 128 up pass unchanged, and a backslash is doubled in a path alone.
    const Case cases[] = {
        {"plain $A.B", "plain $A.B", "plain $A.B"},
        {"\n\t\r", "\\n\\t\\r", "\\n\\t\\r"},
        {std::string(1, '\0'), "\\000", "\\000"},
        {"\x01", "\\001", "\\001"},
        {"\a\b\v\f", "\\007\\010\\013\\014", "\\007\\010\\013\\014"},
        {"\x1f", "\\037", "\\037"},
        {" ~", " ~", " ~"},
        {"\x7f", "\\177", "\\177"},
        {"\x80\xff", "\x80\xff", "\x80\xff"},
        {"\\PROD.A", "\\PROD.A", "\\\\PROD.A"},
    };
    for (const Case& c : cases) {
        // PrintToString keeps a failing case readable, as its raw bytes may be control characters.
        EXPECT_EQ(reports::escaped_text(c.text), c.as_text) << testing::PrintToString(c.text);
        EXPECT_EQ(reports::escaped_path(c.text), c.as_path) << testing::PrintToString(c.text);
    }
}

} // namespace
