// Expected listings for the tests that run the program: the host path of a
// file of the default subvolume, OUT split into lines, the banner's first
// line, the help, a chain of files F1 -> F2 -> ... Fn with its lines, and
// numbered lines.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

using Lines = std::vector<std::string>;

// The host path of a file of $SYSTEM.STARTUP on the local node.
inline std::string local(std::string file) {
    std::transform(file.begin(), file.end(), file.begin(), ::tolower);
    return "G/system/startup/" + file;
}

// OUT as lines; a last line without its LF counts as a line.
inline Lines split_lines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The banner's first line on a node of a release.
inline std::string banner_line(const std::string& node = "\\PROD", const std::string& release = "L21") {
    return "FLATCMDS (101) - T5309H02 - (06Sep2001)   System " + node + ", running NSK " + release;
}

// The help, as -H shows it.
inline const Lines kHelp = {
    "Command syntax is:",
    "  FLATCMDS [/OUT <file>/] <OBEY-file> [[,]FILECHAIN]",
    "where",
    "  <OBEY-file>    is an EDIT type OBEY file.",
    "  FILECHAIN       optional key word causing FLATCMDS, to display",
    "                 each obey line along with the file tree.",
    "e.g.",
    "  FLATCMDS /OUT $S.#ZVK/ STRTCOLD,FILECHAIN",
};

// What --help adds after the help, on this host.
inline const Lines kHostHelp = {
    "",
    "Options of flatcmds on this host, each as the first argument:",
    "  --tree NAME         the command files that listing NAME reads, as a tree",
    "  --files NAME        their host paths, one a line",
    "  --check NAME        every fault of that tree, each where it is, one a line",
    "  --output FILE ...   the listing into FILE, whole, and no FILE when it stops short",
    "  --depfile FILE ...  the listing, and FILE for make: its target and the files read",
    "  --complete WORD     the names that WORD can be completed to, for the shell",
    "  --version           the version, then the banner",
    "  --help              this text",
    "Settings: GUARDIAN_ROOT, GUARDIAN_NODE, GUARDIAN_DEFAULTS, GUARDIAN_OSVERSION.",
    "See 'man flatcmds' for the names, the settings and the exit statuses.",
};

inline Lines cat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// F1 to Fn of the default subvolume, each holding "in Fi" and calling the
// next; the last one holds `last` besides its line. Host paths below the
// root and their contents.
inline std::vector<std::pair<std::string, std::string>> chain_files(int n, const std::string& last = "") {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 1; i <= n; ++i) {
        std::string content = "in F" + std::to_string(i) + "\n";
        content += i < n ? "obey F" + std::to_string(i + 1) + "\n" : last;
        files.emplace_back(local("F" + std::to_string(i)), content);
    }
    return files;
}

// What F1 to Fn list.
inline Lines lines_of_chain(int n) {
    Lines lines;
    for (int i = 1; i <= n; ++i) lines.push_back("in F" + std::to_string(i));
    return lines;
}

// The chain report of F1 to Fn.
inline Lines report_of_chain(int n) {
    Lines lines;
    for (int i = 1; i <= n; ++i)
        lines.push_back(std::string(static_cast<size_t>(i - 1), ' ') + "$SYSTEM.STARTUP.F" + std::to_string(i));
    return lines;
}

// Lines of ten bytes, numbered from `first`.
inline std::string numbered_lines(int count, int first = 0) {
    std::string text;
    char line[16];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(line, sizeof line, "%09d\n", i);
        text += line;
    }
    return text;
}

} // namespace test_support
