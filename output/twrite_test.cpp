// TWRITE against a recording double of the file procedures that out.cpp
// calls, linked instead of the stand-in: for a file number that is not open
// the stand-in's own calls return 16 and touch nothing, so only a record of
// the calls shows whether TWRITE made any.
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/out.h"
#include "platform/guardian.h"

namespace {

struct Call {
    std::string procedure;
    int16_t file_number;
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) { return os << c.procedure << '(' << c.file_number << ')'; }

// What the double reports of every file number, and what it was asked.
int16_t reported_file_code = 0;
int16_t reported_last_error = 0;
std::vector<Call> calls;

} // namespace

int16_t FILE_GETINFO_(int16_t file_number, int16_t* last_error, int16_t* type_info) {
    calls.push_back({"FILE_GETINFO_", file_number});
    if (last_error != nullptr) *last_error = reported_last_error;
    if (type_info != nullptr) {
        type_info[kTypeInfoDeviceType] = kDeviceDisk;
        type_info[kTypeInfoFileCode] = reported_file_code;
    }
    return 0;
}

int16_t WRITEX(int16_t file_number, const char*, int16_t) {
    calls.push_back({"WRITEX", file_number});
    return 0;
}

int16_t WRITEEDIT(int16_t file_number, int32_t, const char*, int16_t) {
    calls.push_back({"WRITEEDIT", file_number});
    return 0;
}

// The rest of what out.cpp calls, recorded by name alone: TWRITE on a disk
// file calls none of them.
int16_t FILE_GETINFOBYNAME_(const char*, int16_t, int16_t*) {
    calls.push_back({"FILE_GETINFOBYNAME_", 0});
    return 0;
}

int16_t FILE_OPEN_(const char*, int16_t, int16_t*) {
    calls.push_back({"FILE_OPEN_", 0});
    return 0;
}

int16_t OPENEDIT_(const char*, int16_t, int16_t*, const int16_t*) {
    calls.push_back({"OPENEDIT_", 0});
    return 0;
}

void CLOSEALLEDIT() { calls.push_back({"CLOSEALLEDIT", 0}); }

void PROCESS_STOP_(const int16_t*, const char*, int16_t, const int16_t*) {
    ADD_FAILURE() << "PROCESS_STOP_ called";
    std::abort();
}

TEST(Twrite, CallsTheFileProceduresOnlyForAnOpenFile) {
    const struct {
        int16_t file_number;
        int16_t reported_file_code;
        int16_t error; // TWRITE's result
        std::vector<Call> calls;
    } cases[] = {
        {-1, 0, 0, {}},
        {3, kFileCodeEdit, file_error::kFileFull, {{"FILE_GETINFO_", 3}, {"WRITEEDIT", 3}, {"FILE_GETINFO_", 3}}},
        {4, 0, file_error::kFileFull, {{"FILE_GETINFO_", 4}, {"WRITEX", 4}, {"FILE_GETINFO_", 4}}},
    };
    for (const auto& c : cases) {
        reported_file_code = c.reported_file_code;
        reported_last_error = file_error::kFileFull;
        calls.clear();
        EXPECT_EQ(TWRITE(c.file_number, "line", 4), c.error) << c.file_number;
        EXPECT_EQ(calls, c.calls) << c.file_number;
    }
}
