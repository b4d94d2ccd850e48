// Inside the stand-in: where the files of Guardian names lie on the host, and
// how they are opened. Used by the file procedures.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "names/names.h"

namespace platform {

// 0 for a regular file; a directory, FIFO or device is never opened as an
// EDIT file, so that nothing waits on it.
int16_t check_regular(const std::string& path);
// Opens a regular file without ever waiting (O_NONBLOCK does nothing to a
// regular file), and checks the type again on the open file: 0 with its
// descriptor and status, or the error.
int16_t open_regular(const std::string& path, int flags, int& fd, struct stat& st);

// The directory `name` in `dir`, matched as every part of a name is: 0 with
// its path, 11 when there is none (or the entry taken is no directory), or
// the error that kept it from being looked up.
int16_t find_dir(const std::string& dir, const std::string& name, std::string& path);

// The host directory that holds the G directory of a node (upper case, no
// backslash): the root for the local node, else <root>/E/<node>; 0, or 18.
int16_t node_dir(const std::string& node, std::string& dir);

// The host path of an existing disk file of a completed name and its status
// (a symbolic link followed): 0, or 11 (no such file), 14 (no such volume),
// 18 (no such node) or another error. On a failure `path` is the host file
// that the name stands for: the parts that exist spelled as on the host, the
// rest in lower case.
int16_t find_file(const platform::Name& name, std::string& path, struct stat& st);

// The host path at which a disk file is opened for writing: 0 for an
// existing file; 11 with the lower-case path of a new one, its subvolume
// directory made; or the error that forbids it (14, 18 ...).
int16_t file_for_writing(const platform::Name& name, std::string& path);

// A new job of the spooler location (empty for the default one), open for
// appending: 0 with its descriptor, or an error (45 when the job numbers are
// used up).
int16_t create_spool_job(const std::string& location, int& fd);
// The first job above number n that is not yet in a spooler location's
// directory, created and open for appending: 0 with its descriptor, or an
// error (45 when the job numbers are used up). A job that another run made
// after n was read is skipped, never opened.
int16_t create_job_above(const std::string& dir, uint64_t n, int& fd);

} // namespace platform
