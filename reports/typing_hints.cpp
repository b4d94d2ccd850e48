// The hint lines about how a name or word was typed.
#include "reports/typing_hints.h"

#include <string>

#include "platform/guardian.h"
#include "platform/standard_error.h"
#include "reports/escaping.h"

namespace reports {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

// An upshifted copy is compared whole, so -help matches in either case but -helper does not.
bool is_help_option(std::string_view word) {
    std::string upper(word);
    int16_t length = 0;
    STRING_UPSHIFT_(upper.data(), static_cast<int16_t>(upper.size()), upper.data(), static_cast<int16_t>(upper.size()),
                    &length);
    return upper == "-H" || upper == "-HELP";
}

void say_if_volume_lost(std::string_view typed) {
    // An unset shell variable expands to nothing, so $DATA.CMDS.C arrives as .CMDS.C. A letter or
    // # must follow the dot, which leaves ./x and ../x alone; the size test comes first because
    // typed[1] is read.
    if (typed.size() < 2 || typed[0] != '.' || !(is_letter(typed[1]) || typed[1] == '#')) return;
    // The shell's variable cannot be known: the example's is $APP.
    const std::string shown = escaped_text(typed);
    platform::say_own_line(shown + " has lost its $VOL to the shell: put Guardian names in single quotes, as '$APP" +
                           shown + "'");
}

void say_if_one_dash(std::string_view first_word) {
    // A lone dash passes these tests and gets the hint too; the help words are left out because
    // they are accepted with one dash.
    if (!first_word.starts_with('-') || first_word.starts_with("--") || is_help_option(first_word)) return;
    platform::say_own_line(escaped_text(first_word) +
                           " is no option here: this host's options begin with --, as 'flatcmds --help' shows");
}

} // namespace reports
