// What the host's own rooms may ask of the stand-in about a run, besides
// what its observer is told: OUT, the current directory, the root, the node
// and the defaults, and the Guardian name of a host path. Each needs the run
// begun (platform/start.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class OutKind : uint8_t {
    kTerminal,    // standard output on a terminal
    kFile,        // a regular host file: standard output redirected to one,
                  // or a disk-file name, whether it exists or not
    kUnnamedFile, // standard output on a regular file that has no name left
    kPipe,        // standard output on a pipe, FIFO or socket; a disk-file
                  // name of a FIFO or socket
    kDevice,      // standard output on a device; a disk-file name of one
    kSpoolerJob,  // $S: a new job of the spooler
    kProcess,     // any other process name
};

struct OutFile {
    OutKind kind;
    // kFile's host path: standard output's as the host gives it, or where
    // the stand-in finds or makes the named file.
    std::string path;
};

// OUT as the startup message names it, judged before it is opened: needs
// the startup message built. Creates nothing.
OutFile out_file();

// The current directory: PWD where it names `.`, as bash's pwd shows it,
// else the physical one.
const std::string& current_directory();
// A host path made absolute from the current directory and cleaned by its
// words, as `realpath -s` makes it: no ., .., repeated or trailing /; links
// are not followed.
std::string absolute_host_path(std::string_view path);
// The root, made absolute from the current directory and cleaned by its words.
const std::string& root();
// The local node: upper case, without its backslash.
const std::string& local_node();
// The default subvolume, $VOL.SUBVOL.
std::string default_subvolume();
// Whether the defaults fell back to $SYSTEM.SYSTEM: GUARDIAN_DEFAULTS unset,
// and the current directory no subvolume of the root.
bool defaults_fell_back();
// Whether the run has said that no G directory was found.
bool said_no_g_directory();
// Whether GUARDIAN_ROOT set the root, and the root holds no G directory now.
bool root_set_without_g();

enum class HostPathName : uint8_t { kNamed, kNoName, kOutsideRoot };
// The Guardian name of a host path, by its words below the root (no link
// followed): the name with the local node left out, into `name`; or no name
// there; or outside the root.
HostPathName guardian_name_of(std::string_view path, std::string& name);

} // namespace platform
