// The hint lines about how a name or word was typed: a Guardian name whose
// $VOL the shell took for a variable, and a word typed as a host option of
// one dash.
#pragma once

#include <string_view>

namespace reports {

// -H or -HELP in any case: the help option of the parameter text.
bool is_help_option(std::string_view word);

// Where `typed` begins with . and a letter or #, as $VOL.SUBVOL.FILE or
// $PROC.#QUAL reaches the program once a shell has taken $VOL for a
// variable: one line that says to quote Guardian names. For the OUT name of
// a run-option list that the stand-in refused too.
void say_if_volume_lost(std::string_view typed);
// Where the first word of the parameter text begins with one - and is not
// -H or -HELP, in any case: one line that says this host's options begin
// with --. The listing took it for a name, as it takes any word.
void say_if_one_dash(std::string_view first_word);

} // namespace reports
