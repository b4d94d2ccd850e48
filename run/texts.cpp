// The help text and the banner. The banner printer stands in the executable's
// symbol table a second time, under the name that carries the product number,
// version and date, for the platform's version tools.
#include "run/texts.h"

#include <string_view>

#include "output/out.h"
#include "platform/guardian.h"

using namespace std::literals;

namespace {

// Lines 5 and 6 of the help are one text, written as two lines.
constexpr std::string_view kFilechainHelp = "  FILECHAIN       optional key word causing FLATCMDS, to display"
                                            "                 each obey line along with the file tree."sv;
constexpr size_t kFilechainHelpSplit = 64;

constexpr std::string_view kBannerStart = "FLATCMDS (101) - T5309H02 - (06Sep2001)   System "sv;
constexpr std::string_view kBannerRunning = ", running NSK "sv;
constexpr std::string_view kNotice = "Every OBEY command is listed as the lines of the file it names."sv;

} // namespace

void PRINTHELP() {
    write_text_line("Command syntax is:"sv);
    write_text_line("  FLATCMDS [/OUT <file>/] <OBEY-file> [[,]FILECHAIN]"sv);
    write_text_line("where"sv);
    write_text_line("  <OBEY-file>    is an EDIT type OBEY file."sv);
    write_text_line(kFilechainHelp.substr(0, kFilechainHelpSplit));
    write_text_line(kFilechainHelp.substr(kFilechainHelpSplit));
    write_text_line("e.g."sv);
    write_text_line("  FLATCMDS /OUT $S.#ZVK/ STRTCOLD,FILECHAIN"sv);
}

void PRINTBANNER() {
    OUTPTR = move_text(OUTBUF, kBannerStart);
    int16_t node_name_length = 0;
    NODENUMBER_TO_NODENAME_(nullptr, OUTPTR, kNodeNameRoom, &node_name_length);
    OUTPTR = move_text(OUTPTR + node_name_length, kBannerRunning);
    const uint16_t release = TOSVERSION();
    *OUTPTR = static_cast<char>((release >> 8) - kReleaseLetterOffset);
    const int16_t width = 2;
    OUTPTR += 1 + DNUMOUT(OUTPTR + 1, release & 0xFF, 10, &width);
    write_built_line();
    write_text_line(kNotice);
}

// The version entry, a second entry name kept for the platform's version
// tools, which find it in the list of procedure names; show_version calls it
// as they would.
extern "C" [[gnu::used]] void T5309H02_FLATCMDS101_06SEP2001() { PRINTBANNER(); }
