// The built flatcmds in tests: started in a sandbox as a user starts it, the
// notice line of its banner, and what it writes to standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/listing.h"
#include "support/sandbox.h"

namespace test_support {

// The built flatcmds executable (FLATCMDS_BIN, set by CTest).
std::string flatcmds_bin();

// The program of that name on PATH (/usr/bin:/bin when PATH is unset).
std::optional<std::string> find_in_path(const std::string& program);

// flatcmds with these arguments, started in the sandbox's root with its
// settings, PWD naming the root.
Command flatcmds_command(const Sandbox& box, const std::vector<std::string>& args);

// Vim at `vim` reads the file `errors` of the sandbox with its default error
// format, as `vim -q` does, and writes its quickfix list into the file qf
// there, an entry a line as file|line|valid|text; its status 0 is a vim
// that has the quickfix (Debian's vim-tiny has none).
ChildResult run_vim_quickfix(const Sandbox& box, const std::string& vim, const std::string& errors);

// Stands in an expected listing for the banner's notice line, whose text is
// read from a run of the program.
inline const std::string kNotice = "<notice line>";
// The banner's notice line, as a run of the program shows it.
const std::string& notice();
// The lines with each kNotice replaced by the notice line.
Lines with_notice(Lines lines);

// Lines on standard error, each after "flatcmds: ".
std::string said(const Lines& lines);
// The line after the lines that say why the run parameters were wrong, and
// that line with its LF.
inline const std::string kTryHelpLine = "Try 'flatcmds --help' for more information.";
inline const std::string kTryHelp = kTryHelpLine + "\n";
// A line of a file of $SYSTEM.STARTUP as standard error shows its place:
// the host path relative to the sandbox root, where the runs start.
std::string place(const std::string& file, int line);

// None: standard error is empty; a text of whole lines: it is that text;
// else it is one line that holds `part`.
void expect_stderr(const std::string& err, const std::optional<std::string>& part);

} // namespace test_support
