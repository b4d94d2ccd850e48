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
    int16_t filenum;
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.procedure << '(' << c.filenum << ')';
}

// What the double reports of every file number, and what it was asked.
int16_t file_code = 0;
int16_t last_error = 0;
std::vector<Call> calls;

} // namespace

int16_t FILE_GETINFO_(int16_t filenum, int16_t* lasterror, int16_t* typeinfo) {
    calls.push_back({"FILE_GETINFO_", filenum});
    if (lasterror != nullptr) *lasterror = last_error;
    if (typeinfo != nullptr) {
        typeinfo[TYPEINFO_DEVICE_TYPE] = DEVICE_DISK;
        typeinfo[TYPEINFO_FILE_CODE] = file_code;
    }
    return 0;
}

int16_t WRITEX(int16_t filenum, const char*, int16_t) {
    calls.push_back({"WRITEX", filenum});
    return 0;
}

int16_t WRITEEDIT(int16_t filenum, int32_t, const char*, int16_t) {
    calls.push_back({"WRITEEDIT", filenum});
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
        int16_t filenum;
        int16_t file_code;
        int16_t error; // TWRITE's result
        std::vector<Call> calls;
    } cases[] = {
        {-1, 0, 0, {}},
        {3, FILECODE_EDIT, fserr::FILE_FULL,
         {{"FILE_GETINFO_", 3}, {"WRITEEDIT", 3}, {"FILE_GETINFO_", 3}}},
        {4, 0, fserr::FILE_FULL, {{"FILE_GETINFO_", 4}, {"WRITEX", 4}, {"FILE_GETINFO_", 4}}},
    };
    for (const auto& c : cases) {
        file_code = c.file_code;
        last_error = fserr::FILE_FULL;
        calls.clear();
        EXPECT_EQ(TWRITE(c.filenum, "line", 4), c.error) << c.filenum;
        EXPECT_EQ(calls, c.calls) << c.filenum;
    }
}
