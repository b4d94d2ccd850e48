/*
 * Checks how file, process and node names are parsed, completed, compared and turned into the
 * 24-byte internal form and back, along with the upshift, number output and release procedures.
 * Helpers wrap the calls and turn an output buffer and its length into a string, and most tests
 * run a table of cases through them. Name tests share the defaults $SYSTEM.STARTUP on \PROD. Node
 * numbers come from a table read when a run begins, so a test makes its directories under E first,
 * then begins a run, then looks nodes up.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "names/names.h"
#include "names/settings.h"
#include "platform/guardian.h"
#include "process/begin_run.h"
#include "process/startup_message.h"
#include "support/sandbox.h"

namespace {

// The longest legal file name takes 34 bytes: 8 for the node, 7 for the volume, 8 each for
// subvolume and file, and 3 periods. So 36 holds any result whole.
constexpr int16_t kRoom = 36;

struct Resolved {
    int16_t error;
    std::string name;
};

// The buffer is filled with '#', so the byte just past the returned length shows whether the
// procedure wrote too far. It has 64 bytes, so max_length must stay below 64 for that byte to
// exist. The length starts at -1, which fails the first check if the procedure never sets it.
Resolved resolve(const std::string& partial, int16_t max_length = kRoom) {
    char out[64];
    std::memset(out, '#', sizeof out);
    int16_t length = -1;
    const int16_t error =
        FILENAME_RESOLVE_(partial.data(), static_cast<int16_t>(partial.size()), out, max_length, &length, 1);
    EXPECT_GE(length, 0);
    EXPECT_LE(length, max_length);
    EXPECT_EQ(out[length], '#') << "wrote past the length";
    return {error, std::string(out, static_cast<size_t>(length))};
}

class NamesTest : public ::testing::Test {
protected:
    // The node table is read when a run begins: a test that makes node
    // directories begins a run after them.
    static void begin_run() { ASSERT_TRUE(platform::begin_run(nullptr)); }

    // GoogleTest builds a new fixture for each test, so the directories one test makes are not in
    // the sandbox object of the next.
    test_support::Sandbox sandbox;
};

// Defaults $SYSTEM.STARTUP on \PROD.
TEST_F(NamesTest, LegalNamesResolveToTheUpperCaseNetworkForm) {
    // Missing parts are filled one by one: \other.sv.f lacks only the volume and gets $SYSTEM. A
    // process name such as $s takes neither node nor defaults and is only upshifted.
    const struct {
        const char* partial;
        const char* full;
    } cases[] = {
        {"strtcold", "\\PROD.$SYSTEM.STARTUP.STRTCOLD"},
        {"netcold.x", "\\PROD.$SYSTEM.NETCOLD.X"},
        {"$data.Sub.f1", "\\PROD.$DATA.SUB.F1"},
        {"\\prod.f", "\\PROD.$SYSTEM.STARTUP.F"},
        {"\\other.sv.f", "\\OTHER.$SYSTEM.SV.F"},
        {"\\N2.$V.S.F", "\\N2.$V.S.F"},
        {"\\N234567.$VOL456.SUBVOL78.FILE5678", "\\N234567.$VOL456.SUBVOL78.FILE5678"},
        {"A2345678", "\\PROD.$SYSTEM.STARTUP.A2345678"},
        {"$s", "$S"},
        {"$S.#zvk", "$S.#ZVK"},
        {"$S.#Q234567", "$S.#Q234567"},
        {"$term", "$TERM"},
        {"$P2345", "$P2345"},
    };
    for (const auto& c : cases) {
        const Resolved r = resolve(c.partial);
        EXPECT_EQ(r.error, 0) << c.partial;
        EXPECT_EQ(r.name, c.full) << c.partial;
    }
}

TEST_F(NamesTest, IllegalNamesAre13AndGiveTheNameBackAsGiven) {
    // Several cases sit just past a limit: A23456789 has nine characters where a file allows
    // eight, and #Q2345678 has eight where a qualifier allows seven. $P23456 fails because a
    // process name has at most five after the $, though a volume may have six. A volume needs both
    // subvolume and file after it, and a process name takes no node.
    const char* cases[] = {
        "",
        ".",
        "a.",
        ".a",
        "a..b",
        "a.b.c.d",
        "\\N.$V.S.F.X",
        "A23456789",
        "1abc",
        "a-b",
        "a b",
        "a/b",
        "/etc/passwd",
        "../x",
        "..",
        "a#",
        "#a",
        "$",
        "$VOL.FILE",
        "\\N.$V.F",
        "\\N",
        "\\",
        "\\.f",
        "\\N2345678.f",
        "\\1N.f",
        "$VOLUME7.S.F",
        "$1V.S.F",
        "$P23456",
        "$S.#",
        "$S.#Q2345678",
        "$S.#1",
        "$S.Q",
        "$S.#Q.F",
        "\\N.$S",
        "\\N.$S.#Q",
        "s\xe9.f",
        "a\tb",
        "a$b",
        "$V.S.F.",
    };
    for (const char* partial : cases) {
        const Resolved r = resolve(partial);
        EXPECT_EQ(r.error, file_error::kIllegalName) << partial;
        EXPECT_EQ(r.name, partial);
    }
}

// Fifty letters are too long for a file name, so error 13 comes back rather than the error for too
// little room, and the text is cut to the 36 bytes that fit.
TEST_F(NamesTest, AnIllegalNameLongerThanTheRoomIsCut) {
    const std::string partial(50, 'x');
    const Resolved r = resolve(partial);
    EXPECT_EQ(r.error, file_error::kIllegalName);
    EXPECT_EQ(r.name, partial.substr(0, kRoom));
}

// The full name \PROD.$SYSTEM.STARTUP.STRTCOLD has 5+1+7+1+7+1+8 = 30 bytes. With room for 20 the
// partial name comes back in its own case, not a cut form of the full one.
TEST_F(NamesTest, TooLittleRoomIsAnErrorOfItsOwn) {
    const Resolved r = resolve("strtcold", 20);
    EXPECT_EQ(r.error, file_error::kIllegalCount);
    EXPECT_EQ(r.name, "strtcold");
    EXPECT_EQ(resolve("strtcold", 30).error, 0) << "30 bytes is exactly the room needed";
}

TEST_F(NamesTest, CompareIgnoresTheCaseOfLettersOnly) {
    // The pairs that are not letters differ only in the bit 0x20, as [ (0x5B) and { (0x7B) do. A
    // comparison that simply masked that bit would pass on letters but wrongly match these.
    const struct {
        const char* a;
        const char* b;
        int16_t result;
    } cases[] = {
        {"\\PROD.", "\\prod.", 0},
        {"\\PROD.", "\\PROD.", 0},
        {"", "", 0},
        {"\\PROD.", "\\PROD", 1},
        {"\\PROD.", "\\PROX.", 1},
        {"[", "{", 1},
        {"@", "`", 1},
        {"^", "~", 1},
        {"\xc9", "\xe9", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            FILENAME_COMPARE_(c.a, static_cast<int16_t>(std::strlen(c.a)), c.b, static_cast<int16_t>(std::strlen(c.b))),
            c.result)
            << c.a << " / " << c.b;
}

// Names of every length to past two words differ at each byte in turn: the
// comparison sees every byte, and only those of the given length.
TEST_F(NamesTest, CompareSeesEveryByteOfTheLength) {
    const std::string name = "\\PRODUCT.$SYSTEM.STARTUP";
    for (size_t n = 1; n <= 20; ++n) {
        for (size_t i = 0; i < n; ++i) {
            std::string other = name;
            // The new byte must differ from the old one even when case is ignored, so an X would
            // become a Y rather than stay as it is.
            other[i] = other[i] == 'X' ? 'Y' : 'X';
            EXPECT_EQ(FILENAME_COMPARE_(name.data(), static_cast<int16_t>(n), other.data(), static_cast<int16_t>(n)), 1)
                << n << " " << i;
        }
        std::string beyond = name;
        // The name has 24 bytes and n stops at 20, so this index is inside the string. The changed
        // byte is the first one past the compared length and must not count.
        beyond[n] = '#';
        EXPECT_EQ(FILENAME_COMPARE_(name.data(), static_cast<int16_t>(n), beyond.data(), static_cast<int16_t>(n)), 0)
            << n;
    }
}

// A null number asks for the local node. The string is built from the returned length, so a
// refused number must still set it to 0: the starting -1 would become an enormous size.
std::string node_name(const int32_t* number, int16_t max_length, int16_t* error) {
    char out[16];
    int16_t length = -1;
    *error = NODENUMBER_TO_NODENAME_(number, out, max_length, &length);
    return std::string(out, static_cast<size_t>(length));
}

TEST_F(NamesTest, TheLocalNodeIsZeroAndTheNodeDirectoriesFollowInNameOrder) {
    sandbox.mkdir("E/zeta/G");
    sandbox.mkdir("E/Alpha");
    sandbox.mkdir("E/ALPHA"); // the same node as Alpha
    sandbox.mkdir("E/prod");  // the local node has no second number
    sandbox.mkdir("E/bad-name");
    sandbox.write("E/file", "not a node\n");
    begin_run();

    // Only ALPHA and ZETA enter the table. The local node is always 0, bad-name has a hyphen, file
    // is not a directory, and the lookup upshifts its argument, so alpha finds ALPHA.
    EXPECT_EQ(platform::node_number("PROD"), 0);
    EXPECT_EQ(platform::node_number("alpha"), 1);
    EXPECT_EQ(platform::node_number("ZETA"), 2);
    EXPECT_EQ(platform::node_number("FILE"), -1);
    EXPECT_EQ(platform::node_number("NONE"), -1);

    int16_t error = -1;
    EXPECT_EQ(node_name(nullptr, 10, &error), "\\PROD");
    EXPECT_EQ(error, 0);
    const struct {
        int32_t number;
        const char* name;
        int16_t error;
    } cases[] = {{0, "\\PROD", 0},
                 {1, "\\ALPHA", 0},
                 {2, "\\ZETA", 0},
                 {3, "", file_error::kNoSuchNode},
                 {-1, "", file_error::kNoSuchNode}};
    for (const auto& c : cases) {
        EXPECT_EQ(node_name(&c.number, 10, &error), c.name) << c.number;
        EXPECT_EQ(error, c.error) << c.number;
    }
    // Too little room cuts the node name without an error here, whereas FILENAME_RESOLVE_ reports
    // one.
    EXPECT_EQ(node_name(nullptr, 3, &error), "\\PR");
    EXPECT_EQ(error, 0);
}

TEST_F(NamesTest, WithoutNodeDirectoriesOnlyTheLocalNodeIsNumbered) {
    EXPECT_EQ(platform::node_number("PROD"), 0);
    EXPECT_EQ(platform::node_of_number(1), "");
}

// Takes exactly 24 bytes, the size of 12 words, because the copy reads that many whatever the
// string holds. The copy also gives the procedure properly aligned words.
Resolved old_to_external(const std::string& bytes) {
    int16_t words[12];
    EXPECT_EQ(bytes.size(), sizeof words);
    std::memcpy(words, bytes.data(), sizeof words);
    char out[40];
    int16_t length = -1;
    const int16_t error = OLDFILENAME_TO_FILENAME_(words, out, kRoom, &length);
    return {error, std::string(out, static_cast<size_t>(length))};
}

TEST_F(NamesTest, InternalNamesThatNoNameHasAreRefused) {
    sandbox.mkdir("E/dev");
    begin_run();
    // The form is three blank-filled fields of eight bytes: volume, subvolume and file. With a
    // node, the first field is a backslash, the number byte and six bytes of volume without its $.
    // DEV is node 1, so number 2 finds no node. Lengths are given where a zero byte would
    // otherwise end the string early.
    const struct {
        std::string bytes;
        int16_t error;
    } cases[] = {
        {"$SYSTEM STARTUP STRTCOLD", 0},
        {"$SYSTEM STARTUP         ", file_error::kIllegalName},
        {"$SYSTEM         STRTCOLD", file_error::kIllegalName},
        {"$S      #ZVK    X       ", file_error::kIllegalName},
        {"SYSTEM  STARTUP STRTCOLD", file_error::kIllegalName},
        {"$SYS TEMSTARTUP STRTCOLD", file_error::kIllegalName},
        {"                        ", file_error::kIllegalName},
        {std::string("$SYSTEM STARTUP STRT\0OLD", 24), file_error::kIllegalName},
        {std::string("\\\x01SYSTEMSTARTUP STRTCOLD", 24), 0},
        {std::string("\\\x01      STARTUP STRTCOLD", 24), file_error::kIllegalName},
        {std::string("\\\x02SYSTEMSTARTUP STRTCOLD", 24), file_error::kNoSuchNode},
    };
    for (const auto& c : cases) {
        const Resolved r = old_to_external(c.bytes);
        EXPECT_EQ(r.error, c.error) << c.bytes;
        if (c.error != 0) {
            EXPECT_EQ(r.name, "") << c.bytes;
        }
    }
    EXPECT_EQ(old_to_external(std::string("\\\x01SYSTEMSTARTUP STRTCOLD", 24)).name, "\\DEV.$SYSTEM.STARTUP.STRTCOLD");
}

// The internal form of a complete external name; empty when it has none.
std::string internal_of(const std::string& external) {
    // The name is completed before conversion, since internal_form expects every part to be filled
    // in and upshifted.
    platform::Name name;
    EXPECT_EQ(platform::parse_name(external.data(), static_cast<int16_t>(external.size()), name), 0) << external;
    platform::complete_name(name);
    char bytes[24];
    return platform::internal_form(name, bytes) ? std::string(bytes, sizeof bytes) : "";
}

// Node directories made or removed during a run change none of its numbers,
// so that an internal name always reads back as the name it was made from.
TEST_F(NamesTest, TheNodeTableIsTheOneReadWhenTheRunBegan) {
    sandbox.mkdir("E/beta");
    sandbox.mkdir("E/delta");
    begin_run();
    const std::string delta = internal_of("\\DELTA.$VOL.SUB.FILE");
    // BETA is 1 and DELTA is 2. The rest of the test relies on this number, so a mismatch ends it
    // here.
    ASSERT_EQ(delta.substr(0, 2), "\\\x02");

    // Were the directories read again, ALPHA would push DELTA to 3, and the removal of beta would
    // then bring it back to 2. Checking after each change keeps the two from cancelling out.
    sandbox.mkdir("E/alpha"); // before both in name order
    EXPECT_EQ(old_to_external(delta).name, "\\DELTA.$VOL.SUB.FILE");
    std::filesystem::remove(sandbox.path("E/beta"));
    EXPECT_EQ(internal_of("\\DELTA.$VOL.SUB.FILE"), delta);
    EXPECT_EQ(platform::node_number("BETA"), 1);
    EXPECT_EQ(platform::node_number("ALPHA"), -1);
    int16_t error = -1;
    const int32_t two = 2;
    EXPECT_EQ(node_name(&two, 10, &error), "\\DELTA");

    begin_run(); // the next run numbers the nodes as they are then
    EXPECT_EQ(platform::node_number("ALPHA"), 1);
    EXPECT_EQ(platform::node_number("BETA"), -1);
    // DELTA is 2 again only because ALPHA has taken the place of BETA before it.
    EXPECT_EQ(platform::node_number("DELTA"), 2);
}

// The internal form has a byte for the node number: nodes past the 255th have
// none, and an OUT name on one is refused with a line of its own.
TEST_F(NamesTest, NodesPastTheNumberedOnesHaveNoInternalForm) {
    char node[8];
    // The zero padding makes name order agree with number order; without it n10 would sort before
    // n2. The count goes one past the 255 that a byte can hold.
    for (int i = 1; i <= 256; ++i) {
        std::snprintf(node, sizeof node, "n%03d", i);
        sandbox.mkdir(std::string("E/") + node);
    }
    begin_run();
    EXPECT_EQ(platform::node_number("N255"), 255);
    // The table itself has no limit of 255. Only the conversion to the internal form refuses the
    // number 256.
    EXPECT_EQ(platform::node_number("N256"), 256);
    EXPECT_EQ(old_to_external(internal_of("\\N255.$V.S.F")).name, "\\N255.$V.S.F");
    EXPECT_EQ(internal_of("\\N256.$V.S.F"), "");

    // N256 has a directory but a number too large for the byte, while N257 has no directory at
    // all, so each gets its own message.
    const struct {
        const char* out;
        const char* refusal; // none: accepted
    } cases[] = {
        {"\\N001.$V.S.F", nullptr},
        {"\\n255.$v.s.f", nullptr},
        {"LOCAL", nullptr},
        {"$S.#ZVK", nullptr},
        {"\\N256.$V.S.F", "OUT file on a node past the 255 that node numbers can name: \\N256.$V.S.F"},
        {"\\N257.$V.S.F", "OUT file on a node that has no directory: \\N257.$V.S.F"},
    };
    for (const auto& c : cases) {
        const std::string options = std::string("/OUT ") + c.out + "/";
        const char* argv[] = {options.c_str(), "A"};
        int16_t message[kStartupMessageBytes / 2];
        int16_t length = 0;
        std::string refusal;
        const bool accepted = platform::build_startup_message(2, argv, message, &length, &refusal);
        EXPECT_EQ(accepted, c.refusal == nullptr) << c.out;
        if (c.refusal != nullptr) {
            EXPECT_EQ(refusal, c.refusal);
        }
    }
}

TEST(StringUpshift, UpshiftsAsciiLettersInPlace) {
    // Input and output are the same buffer. The punctuation lies next to the letter ranges in
    // ASCII, and the byte 0xE9 is no ASCII letter, so all of these must stay unchanged.
    char text[] = "abc-XYZ{}`@ \xe9z";
    const auto n = static_cast<int16_t>(std::strlen(text));
    int16_t length = -1;
    EXPECT_EQ(STRING_UPSHIFT_(text, n, text, n, &length), 0);
    EXPECT_EQ(length, n);
    EXPECT_STREQ(text, "ABC-XYZ{}`@ \xe9Z");
}

TEST(StringUpshift, OutputIsCutAtItsRoom) {
    // The procedure adds no terminator, so the remaining '#' characters show that exactly three
    // bytes were written.
    char out[8] = "#######";
    int16_t length = -1;
    EXPECT_NE(STRING_UPSHIFT_("abcdef", 6, out, 3, &length), 0);
    EXPECT_EQ(length, 3);
    EXPECT_STREQ(out, "ABC####");
}

TEST(Dnumout, WritesTheDigitsAndReturnsTheirCount) {
    // With a width, -5 in 3 places becomes a sign, one zero and the digit, "-05". For -123 in 3
    // places the digits use all the room and the sign is dropped. Base 2 writes -1 as a sign and a
    // magnitude, not as 32 one bits. A negative width or a base outside 2 to 10 gives a count of
    // 0.
    const struct {
        int32_t value;
        int16_t base;
        int16_t width; // 0: no width
        const char* text;
    } cases[] = {
        {0, 10, 0, "0"},
        {10, 10, 0, "10"},
        {-11, 10, 0, "-11"},
        {INT32_MAX, 10, 0, "2147483647"},
        {INT32_MIN, 10, 0, "-2147483648"},
        {5, 2, 0, "101"},
        {-1, 2, 0, "-1"},
        {255, 8, 0, "377"},
        {6, 10, 2, "06"},
        {21, 10, 2, "21"},
        {0, 10, 3, "000"},
        {123, 10, 2, "23"},
        {-5, 10, 3, "-05"},
        {-5, 10, 2, "-5"},
        {-123, 10, 3, "123"},
        {7, 10, -1, ""},
        {7, 1, 0, ""},
        {7, 11, 0, ""},
    };
    for (const auto& c : cases) {
        char out[40];
        std::memset(out, '#', sizeof out);
        // Zero in the table stands for a null pointer, so the table cannot ask for an actual width
        // of 0.
        const int16_t* width = c.width == 0 ? nullptr : &c.width;
        const int16_t count = DNUMOUT(out, c.value, c.base, width);
        EXPECT_EQ(std::string(out, static_cast<size_t>(std::max<int16_t>(count, 0))), c.text)
            << c.value << " base " << c.base << " width " << c.width;
        EXPECT_EQ(out[std::strlen(c.text)], '#') << "wrote past the count for " << c.value;
    }
}

// The letter goes in the high byte and the number in the low one: 76 + 10 = 86, and 86 * 256 + 21
// = 22037, or 0x5615.
TEST_F(NamesTest, TheReleaseIsTheLetterCodePlusTenAndTheNumber) { EXPECT_EQ(TOSVERSION(), (('L' + 10) << 8) | 21); }

} // namespace
