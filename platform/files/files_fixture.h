// What the tests of the file procedures share: the Files fixture, a sandbox
// with the default subvolume, and files opened, read and written by name.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/guardian.h"
#include "support/listing.h"
#include "support/sandbox.h"

// Gives the tests a sandbox with a startup directory and short calls that open, read and write
// files by name. Text goes in through put or write_lines and comes back as a Listing, whose lines
// end at the first nonzero result. The helpers that call _exit end the whole process on a failure,
// so they belong in a child process.
inline constexpr const char* kStartup = "G/system/startup/";

// Only sizes up to 32767 keep their value in the cast.
inline int16_t len(const std::string& s) { return static_cast<int16_t>(s.size()); }

inline int16_t open_for_reading(const std::string& name, int16_t& file_number) {
    return OPENEDIT_(name.data(), len(name), &file_number, nullptr);
}

// Passes the address of a 0 where open_for_reading passes null; that pointer alone tells the two
// opens apart.
inline int16_t open_for_writing(const std::string& name, int16_t& file_number) {
    const int16_t read_write = 0;
    return OPENEDIT_(name.data(), len(name), &file_number, &read_write);
}

struct Listing {
    std::vector<std::string> lines;
    int16_t result = 0; // the first result that was not a line
};

// The buffer holds the largest int16_t, so no max_length can overrun it. A file read to its end
// gives kEndOfFile as the result, not 0.
inline Listing read_rest(int16_t file_number, int16_t max_length = 200) {
    Listing listing;
    char buffer[32767];
    int16_t length = 0;
    while ((listing.result = READEDIT(file_number, nullptr, buffer, max_length, &length)) == 0)
        listing.lines.emplace_back(buffer, static_cast<size_t>(length));
    return listing;
}

inline Listing read_all(const std::string& name, int16_t max_length = 200) {
    int16_t file_number = -1;
    Listing listing;
    listing.result = open_for_reading(name, file_number);
    if (listing.result != 0) return listing;
    listing = read_rest(file_number, max_length);
    CLOSEEDIT(file_number);
    return listing;
}

// A failed ASSERT_EQ leaves only this function; the calling test runs on.
inline void write_lines(int16_t file_number, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ASSERT_EQ(WRITEEDIT(file_number, -2, line.data(), len(line)), 0);
}

using test_support::numbered_lines;

class Files : public ::testing::Test {
protected:
    Files() { box.mkdir(kStartup); }
    // Runs before box is destroyed, so files are closed while their sandbox still exists.
    void TearDown() override { CLOSEALLEDIT(); }
    // A file of the default subvolume, $SYSTEM.STARTUP.
    void put(const std::string& file, const std::string& content) const { box.write(kStartup + file, content); }
    std::string host_path(const std::string& file) const { return box.path(kStartup + file); }

    test_support::Sandbox box;
};

inline int16_t write_record(int16_t file_number, const std::string& line) {
    return WRITEX(file_number, line.data(), len(line));
}

inline int16_t device_of(int16_t file_number) {
    int16_t type_info[kTypeInfoWords] = {};
    FILE_GETINFO_(file_number, nullptr, type_info);
    return type_info[kTypeInfoDeviceType];
}

inline int16_t open_out(const std::string& name) {
    int16_t file_number = -1;
    const int16_t error = FILE_OPEN_(name.data(), len(name), &file_number);
    // Keeps the status within 100 to 199 for a positive error: 11 gives 111.
    if (error != 0) _exit(100 + error % 100);
    return file_number;
}

// Writes lines to a new EDIT file, then stops normally with the code.
inline void list_into(const std::string& name, int lines, const int16_t* completion_code = nullptr) {
    int16_t file_number = -1;
    if (open_for_writing(name, file_number) != 0) _exit(100);
    const std::string text = numbered_lines(lines);
    // Lines lie 10 bytes apart and 9 are written, so the third starts at offset 20.
    for (int i = 0; i < lines; ++i) WRITEEDIT(file_number, -2, text.data() + i * 10, 9);
    PROCESS_STOP_(nullptr, nullptr, 0, completion_code);
}

inline void limit_file_size(rlim_t bytes) {
    // With the signal ignored, a write past the limit fails with EFBIG instead of killing the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}
