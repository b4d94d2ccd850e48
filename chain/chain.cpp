// The command-file chain reader READOBEYFILE over its stack of open files,
// and the EDIT line source GETLINEFROM. Uses the scanners, the matcher and the
// platform's name and EDIT procedures; keeps nothing of its own between calls.
#include "chain/chain.h"

#include <cstring>

#include "platform/guardian.h"
#include "text/scan.h"

namespace {

// The blank in both bytes of the scanners' test word.
constexpr int16_t BLANKS = 0x2020;
constexpr char SHORT_COMMAND[] = "O ";
constexpr int16_t SHORT_COMMAND_BYTES = 2;
constexpr char LONG_COMMAND[] = "OBEY ";
constexpr int16_t LONG_COMMAND_BYTES = 5;
constexpr int16_t RESOLVE_UPSHIFT = 1;

void close_file(int16_t* fnum) {
    CLOSEEDIT(*fnum);
    *fnum = -1;
}

// Reads the next line; on anything but a line the file is closed.
int16_t READ_EDIT_(int16_t* fnum, char* line, int16_t maxlen, int16_t* linelen) {
    const int16_t error = READEDIT(*fnum, nullptr, line, maxlen, linelen);
    if (error != 0) close_file(fnum);
    return error;
}

void CLOSEALLFILES(FILESTACK* stack) {
    for (int16_t k = 0; k <= stack->LEVEL; ++k) {
        CLOSEEDIT_(stack->ENTRIES[k].FNUM);
        stack->ENTRIES[k].FNUM = -1;
    }
}

void start_listing(FILESTACK* stack) {
    for (int16_t k = 0; k < stack->CAPACITY; ++k) stack->ENTRIES[k].FNUM = -1;
    stack->LEVEL = 0;
}

// The blank fill makes two entries for one file equal over all their bytes.
void name_entry(STACKENTRY* entry, const char* name, int16_t namelen) {
    std::memset(entry->NAME, ' ', NAME_BYTES);
    FILENAME_RESOLVE_(name, namelen, entry->NAME, NAME_BYTES, &entry->NAMELEN, RESOLVE_UPSHIFT);
}

// The word that starts at the first byte of `from` that is not a blank, and
// its length in `len` (0 when only blanks are left before the zero byte).
char* next_word(char* from, int16_t* len) {
    char* word = EXTSCANWHILE(from, BLANKS, nullptr);
    if (*word == 0) {
        *len = 0;
        return word;
    }
    *len = static_cast<int16_t>(EXTSCANUNTIL(word + 1, BLANKS, nullptr) - word);
    return word;
}

// The command word together with the byte that ends it matches "O " or
// "OBEY ", in either case of letters.
bool is_obey_word(const char* word, int16_t len) {
    const int16_t withend = static_cast<int16_t>(len + 1);
    return STRINGMATCH(word, withend, SHORT_COMMAND, SHORT_COMMAND_BYTES, nullptr) == 2 ||
           STRINGMATCH(word, withend, LONG_COMMAND, LONG_COMMAND_BYTES, nullptr) == 2;
}

// For an OBEY command, the byte after its command word; null for any other
// line. The line ends with its zero byte.
char* obey_command(char* line) {
    int16_t wordlen = 0;
    char* word = next_word(line, &wordlen);
    if (wordlen == 0 || !is_obey_word(word, wordlen)) return nullptr;
    return word + wordlen;
}

// Some earlier entry holds the same name as a later one: the index of the
// earlier one, or -1.
int16_t opened_twice(const FILESTACK* stack) {
    for (int16_t i = 0; i < stack->LEVEL; ++i)
        for (int16_t j = static_cast<int16_t>(i + 1); j <= stack->LEVEL; ++j)
            if (std::memcmp(stack->ENTRIES[i].NAME, stack->ENTRIES[j].NAME, NAME_BYTES) == 0)
                return i;
    return -1;
}

// The caller's error-name outputs; `name` is null when they are left out.
struct ErrNameOut {
    char* name;
    const int16_t* max;
    int16_t* len;
};

void report_name(const STACKENTRY& entry, const ErrNameOut& err) {
    if (!err.name) return;
    const int16_t count = entry.NAMELEN < *err.max ? entry.NAMELEN : *err.max;
    std::memcpy(err.name, entry.NAME, static_cast<size_t>(count));
    *err.len = count;
}

// Names `culprit`, closes every file and returns `result`.
int16_t fail_naming(const STACKENTRY& culprit, FILESTACK* stack, const ErrNameOut& err,
                   int16_t result) {
    report_name(culprit, err);
    CLOSEALLFILES(stack);
    return result;
}

// Pushes the file named after the command word that ends at `afterword`:
// 0 when it is to be read next, else the result that ends the listing.
int16_t push(FILESTACK* stack, char* afterword, const ErrNameOut& err) {
    if (stack->LEVEL + 1 >= stack->CAPACITY) {
        CLOSEALLFILES(stack);
        return CHAIN_TOO_DEEP;
    }
    STACKENTRY& pushed = stack->ENTRIES[++stack->LEVEL];
    pushed.FNUM = -1;
    int16_t namelen = 0;
    const char* name = next_word(afterword, &namelen);
    name_entry(&pushed, name, namelen);
    const int16_t earlier = opened_twice(stack);
    if (earlier != -1) return fail_naming(stack->ENTRIES[earlier], stack, err, CHAIN_LOOP);
    return 0;
}

} // namespace

int16_t GETLINEFROM(const char* name, int16_t namelen, int16_t* fnum, char* line,
                    int16_t maxlen, int16_t* linelen) {
    if (*fnum == -1) {
        const int16_t error = OPENEDIT_(name, namelen, fnum, nullptr);
        if (error != 0) {
            close_file(fnum);
            return error;
        }
    }
    return READ_EDIT_(fnum, line, maxlen, linelen);
}

int16_t READOBEYFILE(const char* name, int16_t namelen, char* line, int16_t linemax,
                     int16_t* linelen, FILESTACK* stack, char* errname, int16_t* errmax,
                     int16_t* errlen) {
    const ErrNameOut err{errname, errmax, errlen};
    if (stack->LEVEL == -1) start_listing(stack);
    // The entry at LEVEL, looked up again only where LEVEL changes: after a
    // push and at a file's end (plain 228.9 instructions a listed line, 237.0
    // when looked up for every line read; FILECHAIN 635.8 and 648.5).
    STACKENTRY* entry = &stack->ENTRIES[stack->LEVEL];
    if (entry->FNUM == -1) name_entry(entry, name, namelen);
    for (;;) {
        const int16_t error = GETLINEFROM(entry->NAME, entry->NAMELEN, &entry->FNUM, line,
                                          static_cast<int16_t>(linemax - 1), linelen);
        if (error == 0) {
            line[*linelen] = 0;
            char* afterword = obey_command(line);
            if (!afterword) return 0;
            const int16_t stop = push(stack, afterword, err);
            if (stop != 0) return stop;
        } else if (error == fserr::END_OF_FILE) {
            entry->FNUM = -1;
            if (--stack->LEVEL == -1) return CHAIN_END;
        } else {
            return fail_naming(*entry, stack, err, error);
        }
        entry = &stack->ENTRIES[stack->LEVEL];
    }
}
