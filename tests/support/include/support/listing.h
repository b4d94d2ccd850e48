// Expected listings for the tests that run the program: the host path of a
// file of the default subvolume, OUT split into lines, the banner's first
// line, the help, and the lines of a chain of files F1 -> F2 -> ... Fn.
#pragma once

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <sstream>
#include <string>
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

inline Lines cat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What F1 to Fn list, each holding "in Fi" and calling the next.
inline Lines lines_of_chain(int n) {
    Lines lines;
    for (int i = 1; i <= n; ++i) lines.push_back("in F" + std::to_string(i));
    return lines;
}

// The chain report of F1 to Fn.
inline Lines report_of_chain(int n) {
    Lines lines;
    for (int i = 1; i <= n; ++i) lines.push_back(std::string(i - 1, ' ') + "$SYSTEM.STARTUP.F" + std::to_string(i));
    return lines;
}

} // namespace test_support
