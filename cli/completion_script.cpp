// A build tool: writes the bash completion script from its template, with
// the host options of the table in the places that the template marks, so
// that the shell offers the options that flatcmds takes.
// Usage: completion_script TEMPLATE SCRIPT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "options.h"

namespace {

// The options whose `takes` is `takes`, blank-separated, in table order.
std::string options_taking(std::string_view takes) {
    std::string list;
    for (const cli::HostOption& row : cli::host_options())
        if (row.takes == takes) list += (list.empty() ? "" : " ") + std::string(row.option);
    return list;
}

// The kinds of host option that the script knows: each is offered by what
// it takes, but WORD, the shell's own --complete.
constexpr std::string_view kKinds[] = {"", "NAME", "FILE ...", "WORD"};

bool kind_known(std::string_view takes) {
    for (const std::string_view kind : kKinds)
        if (takes == kind) return true;
    return false;
}

void replace(std::string& text, std::string_view mark, const std::string& by) {
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), by);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: completion_script TEMPLATE SCRIPT\n";
        return 2;
    }
    for (const cli::HostOption& row : cli::host_options())
        if (!kind_known(row.takes)) {
            std::cerr << "completion_script: " << row.option << " takes \"" << row.takes
                      << "\", which the completion script does not know\n";
            return 1;
        }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    replace(script, "@ALONE@", options_taking(""));
    replace(script, "@ONE_NAME@", options_taking("NAME"));
    replace(script, "@BUILD@", options_taking("FILE ..."));
    std::ofstream out(argv[2]);
    out << script;
    out.close();
    if (!in || !out) {
        std::cerr << "completion_script: cannot make " << argv[2] << " from " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
