// Inside the stand-in: the network as this host sets it up, the four
// GUARDIAN_ settings and the node table, read once a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "names/names.h"

namespace platform {

struct Settings {
    // The current directory: PWD when it names `.` by an absolute path
    // without . or .. words (as bash's pwd), else the physical one.
    std::string cwd;
    // The host directory that stands for the network: made absolute from cwd
    // and cleaned by its words, links not followed.
    std::string root;
    std::string node; // local node name: upper case, without the backslash
    // The same with its backslash, blank-filled to one word, which
    // NODENUMBER_TO_NODENAME_ gives whole, and its length.
    char node_name[kLongestNodeName];
    int16_t node_name_length;
    std::string volume;      // default volume: upper case, without the $
    std::string subvolume;   // default subvolume: upper case
    bool defaults_fell_back; // GUARDIAN_DEFAULTS unset and cwd not a subvolume
    uint16_t os_version;     // as TOSVERSION reports it
    bool root_found;         // GUARDIAN_ROOT is set, or a G directory was found
    bool root_set;           // GUARDIAN_ROOT set the root
    // The nodes numbered from 1, in this order: each directory under <root>/E/
    // with a legal node name other than the local node's, upper case, as they
    // were at the start of the run.
    std::vector<std::string> other_nodes;
};

// Reads the four settings from the environment, and the node table. False,
// with one line that names the variable, when one is set but not well
// formed; that one then takes its default.
bool read_settings(std::string* error);
// The settings that read_settings read; using them before is a programming
// error.
const Settings& settings();
// Every lookup of a name on the host calls this first: without a root that
// holds G nothing can be found, and the first lookup of a run says why.
void before_lookup();
// Whether this run has said so.
bool said_no_root();

// The words of a path between its slashes, empty ones left out.
std::vector<std::string_view> words_of(std::string_view path);

// `path` made absolute from `cwd` and cleaned by its words, as `realpath -s`
// does: no ., .., repeated or trailing /; links are not followed.
std::string absolute_path(std::string_view path, std::string_view cwd);

// The default local node of a host so named: its name up to the first
// period (db1 of db1.example.com), upshifted, when that is a legal node name;
// else LOCAL.
std::string node_of_host_name(std::string_view host_name);

// The node numbers of the internal form: 0 for the local node, then the node
// table's. -1 when the node has no number.
int32_t node_number(const std::string& node);
// The node of a number; empty when none has it.
std::string node_of_number(int32_t number);

} // namespace platform
