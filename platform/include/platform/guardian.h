// The Guardian procedures that flatcmds calls, as this host's stand-in provides
// them. Integers keep the platform's widths; a left-out optional parameter is a
// null pointer. Every int16_t result is 0 or a file-system error number, unless
// a procedure says otherwise below.
#pragma once

#include <cstdint>

// File-system error numbers that the program itself names or that the
// stand-in's host mapping produces. What each failure means is said once, in
// the words that every message gives for it: the stand-in's table of
// failures, platform/errors.h. A failure is never 0, 1, 563 or negative,
// which the program's results use: the chain reader asserts it over that
// table.
namespace file_error {
constexpr int16_t kNotEditFile = 2;
constexpr int16_t kEndOfFile = 1; // READEDIT only: no further line; no failure
constexpr int16_t kNoSuchFile = 11;
constexpr int16_t kIllegalName = 13;
constexpr int16_t kNoSuchDevice = 14;
constexpr int16_t kNotOpen = 16;
constexpr int16_t kNoSuchNode = 18;
constexpr int16_t kIllegalCount = 21;
constexpr int16_t kTooManyFiles = 32;
constexpr int16_t kFileFull = 45;
constexpr int16_t kSecurity = 48;
constexpr int16_t kFileBad = 59;
constexpr int16_t kDeviceDown = 66;
constexpr int16_t kBreakPending = 110;
constexpr int16_t kBreakOnTerminal = 111;
constexpr int16_t kDeviceError = 190;
} // namespace file_error

// Type information of FILE_GETINFO_ and FILE_GETINFOBYNAME_: five words.
constexpr int kTypeInfoWords = 5;
constexpr int16_t kTypeInfoDeviceType = 0; // word index
constexpr int16_t kTypeInfoFileCode = 4;   // word index
// Device types (word 0) and file codes (word 4).
constexpr int16_t kDeviceStream = 0; // a process's type: here a pipe, FIFO or device
constexpr int16_t kDeviceDisk = 3;
constexpr int16_t kDevicePrinter = 5; // a spooler job
constexpr int16_t kDeviceTerminal = 6;
constexpr int16_t kFileCodeEdit = 101; // every other file has code 0

// --- Start-up -------------------------------------------------------------

// The startup message as the command interpreter sends it: the message code,
// the default volume and subvolume, the IN file name, then these fields.
constexpr int16_t kStartupMessageBytes = 596;
constexpr int16_t kStartupOutAt = 42;  // the OUT name in internal form, 12 words
constexpr int16_t kStartupTextAt = 66; // the parameter text and its zero byte
constexpr int16_t kStartupTextBytes = kStartupMessageBytes - kStartupTextAt;

// A startup-message procedure, called by INITIALIZER with (run unit control
// block, pass-through data, message, message length in bytes, match); the
// message is a buffer of words.
using StartupProc = void (*)(int16_t* run_unit_control_block, int16_t* pass_through, const int16_t* message,
                             int16_t length, int16_t match);

// Hands the startup message to `startup` before it returns. The first two
// parameters are left out by every caller here.
int16_t INITIALIZER(int16_t* run_unit_control_block, int16_t* pass_through, StartupProc startup);

// --- Names ----------------------------------------------------------------

// A 12-word internal name into the external form, and its length: a local
// name without its node. On a failure the length is 0.
int16_t OLDFILENAME_TO_FILENAME_(const int16_t* old_name, char* file_name, int16_t max_length, int16_t* length);

// Completes a partial name from the defaults and the local node, always in the
// network form, left-justified. The result is always upper case, so options
// (1, the upshift) changes nothing. On a failure (13, or 21 when max_length
// is too small) the output holds the given name, cut to max_length, and its
// length.
int16_t FILENAME_RESOLVE_(const char* partial_name, int16_t partial_length, char* full_name, int16_t max_length,
                          int16_t* full_length, int16_t options);

// 0 when the two names are the same (letters of either case), 1 when not.
int16_t FILENAME_COMPARE_(const char* name1, int16_t len1, const char* name2, int16_t len2);

// The room that the platform's callers give a node name, kept as they give
// it: a backslash and up to 7 letters and digits need 8 of its bytes.
constexpr int16_t kNodeNameRoom = 10;
// The name of the node with the given number, or of the local node when the
// number is left out: a backslash, then the upper-case letters.
int16_t NODENUMBER_TO_NODENAME_(const int32_t* node_number, char* node_name, int16_t max_length, int16_t* name_length);

// --- Files ----------------------------------------------------------------

int16_t FILE_GETINFOBYNAME_(const char* name, int16_t length, int16_t* type_info);
int16_t FILE_OPEN_(const char* name, int16_t length, int16_t* file_number);
// Either the last error of the file, or its type information, or both.
int16_t FILE_GETINFO_(int16_t file_number, int16_t* last_error, int16_t* type_info);
// The bytes written as one record.
int16_t WRITEX(int16_t file_number, const char* buffer, int16_t count);

// --- EDIT files -----------------------------------------------------------

// Without access the file is opened for reading; with access 0 for reading
// and writing, a missing file being created.
int16_t OPENEDIT_(const char* name, int16_t length, int16_t* file_number, const int16_t* access);
// 0 with the next line, 1 at the end of the file, or an error number.
int16_t READEDIT(int16_t file_number, int32_t* record_number, char* buffer, int16_t max_length, int16_t* length);
// The record number that appends the line after every line already in the
// file.
constexpr int32_t kAfterLastLine = -2;
int16_t WRITEEDIT(int16_t file_number, int32_t record_number, const char* buffer, int16_t length);
// Both close one EDIT file; -1 is passed harmlessly.
int16_t CLOSEEDIT(int16_t file_number);
int16_t CLOSEEDIT_(int16_t file_number);
// Closes every EDIT file of the process.
void CLOSEALLEDIT();

// --- Text, numbers, system ------------------------------------------------

// In place when out is in. 21 when the text is cut at out_max.
int16_t STRING_UPSHIFT_(const char* in, int16_t in_length, char* out, int16_t out_max, int16_t* out_length);
// A 32-bit value's digits in the given base (2 to 10) at the buffer,
// right-justified in the width when one is given (filled with zeros; a wider
// number keeps its low-order digits); returns the count of bytes written.
int16_t DNUMOUT(char* buffer, int32_t value, int16_t base, const int16_t* width);
// High byte: the release letter's code plus kReleaseLetterOffset; low byte:
// the release number.
constexpr int16_t kReleaseLetterOffset = 10;
uint16_t TOSVERSION();

// --- Process --------------------------------------------------------------

// Without options, the normal stop of this process, whose completion code
// (0 when left out) is its exit status; with options 1 and a text, the
// abnormal stop with that text. Never returns.
// A normal stop that ends the run early passes the text that its reason
// needs: the name of the file that calls itself, or the word that is not a
// key word.
[[noreturn]] void PROCESS_STOP_(const int16_t* options, const char* text, int16_t text_length,
                                const int16_t* completion_code);
