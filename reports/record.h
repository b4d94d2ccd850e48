// Inside the stand-in: its record of the command files that a run reads,
// kept from what it sees of the EDIT files opened for reading, and what it
// shows of it: why a listing stopped, on standard error, and under --tree and
// --files the files opened, on standard output. Nothing outside platform/
// includes this file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_table.h"
#include "names/names.h"

namespace platform {

// What standard output shows: the listing, or under --tree and --files what
// the listing read, with the sink in the home terminal's place.
enum class Shown : uint8_t { kListing, kTree, kFiles };

// Forgets the record and shows the listing again, as at the start of a run.
void reset_record();
// Set by the start routine before the program starts.
void show(Shown shown);
bool home_terminal_is_sink();

// What the file procedures see. A name that did not resolve is kept whole,
// so that an open of it, cut to the room of a resolved name, can show it so.
void note_unresolved(std::string_view given);
// The reader `f` is open: its host path and its name.
void note_reader_opened(const OpenFile& f, const std::string& path, const Name& name);
// An open for reading failed: of a name that did not parse, or of one that did.
void note_open_failed(std::string_view given, int16_t error);
void note_open_failed(const Name& name, int16_t error);
// The reader `f` is being closed. Its last read tells how it ends: at its
// end, after a read that failed (the file procedures close such a reader
// next), or before its end; the first that is not at its end keeps the open
// readers as they stand. Nothing is asked of a line read.
void note_reader_closed(const OpenFile& f);

// At a normal stop with its exit status and the text that says why the run
// ended short (status 1) or why its run parameters were wrong (2): the lines
// of the place on standard error (not while OUT is a terminal; under --tree
// the tree's last line instead), and what standard output shows handed to
// the host. 0, or the error of a write to standard output that failed.
int16_t tell_why_stopped(int status, std::string_view why);

} // namespace platform
