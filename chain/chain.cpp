// The command-file chain reader READOBEYFILE over its stack of open files,
// and the EDIT line source GETLINEFROM. Uses the scanners, the matcher and the
// platform's name and EDIT procedures; keeps nothing of its own between calls.
#include "chain/chain.h"

#include <algorithm>
#include <cstring>

#include "platform/errors.h"
#include "platform/guardian.h"
#include "text/scan.h"

// READOBEYFILE hands on the platform's failures beside results of its own,
// which no failure may be: 0 (a line), kChainEnd (1, as READEDIT's end of
// file), kChainTooDeep and the negative kChainLoop.
static_assert(std::ranges::none_of(platform::kErrorWords, [](const platform::ErrorWords& row) {
    return row.error <= 0 || row.error == kChainEnd || row.error == kChainTooDeep;
}));

namespace {

// The blank in both bytes of the scanners' test word.
constexpr int16_t kBlanks = 0x2020;
constexpr char kShortCommand[] = "O ";
constexpr int16_t kShortCommandBytes = 2;
constexpr char kLongCommand[] = "OBEY ";
constexpr int16_t kLongCommandBytes = 5;
constexpr int16_t kResolveUpshift = 1;

void close_and_clear(int16_t* file_number) {
    CLOSEEDIT(*file_number);
    *file_number = -1;
}

// Reads the next line; on anything but a line the file is closed.
int16_t READ_EDIT_(int16_t* file_number, char* line, int16_t max_length, int16_t* line_length) {
    const int16_t error = READEDIT(*file_number, nullptr, line, max_length, line_length);
    if (error != 0) close_and_clear(file_number);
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

// The command word together with the byte that ends it matches "O " or
// "OBEY ", in either case of letters.
bool is_obey_word(const char* word, int16_t len) {
    const int16_t with_end = static_cast<int16_t>(len + 1);
    return STRINGMATCH(word, with_end, kShortCommand, kShortCommandBytes, nullptr) == kWholeMatch ||
           STRINGMATCH(word, with_end, kLongCommand, kLongCommandBytes, nullptr) == kWholeMatch;
}

} // namespace

namespace chain {

// The blank fill makes two entries for one file equal over all their bytes.
void name_entry(STACKENTRY* entry, const char* name, int16_t name_length) {
    std::memset(entry->NAME, ' ', kNameBytes);
    FILENAME_RESOLVE_(name, name_length, entry->NAME, kNameBytes, &entry->NAMELEN, kResolveUpshift);
}

char* next_word(char* from, int16_t* len) {
    char* word = EXTSCANWHILE(from, kBlanks, nullptr);
    if (*word == 0) {
        *len = 0;
        return word;
    }
    *len = static_cast<int16_t>(EXTSCANUNTIL(word + 1, kBlanks, nullptr) - word);
    return word;
}

char* obey_command(char* line) {
    int16_t word_length = 0;
    char* word = next_word(line, &word_length);
    if (word_length == 0 || !is_obey_word(word, word_length)) return nullptr;
    return word + word_length;
}

int16_t opened_twice(const FILESTACK* stack) {
    for (int16_t i = 0; i < stack->LEVEL; ++i)
        for (int16_t j = static_cast<int16_t>(i + 1); j <= stack->LEVEL; ++j)
            if (std::memcmp(stack->ENTRIES[i].NAME, stack->ENTRIES[j].NAME, kNameBytes) == 0) return i;
    return -1;
}

} // namespace chain

namespace {

// The caller's error-name outputs; `name` is null when they are left out.
struct ErrorNameOutputs {
    char* name;
    const int16_t* max;
    int16_t* len;
};

void report_name(const STACKENTRY& entry, const ErrorNameOutputs& err) {
    if (!err.name) return;
    const int16_t count = entry.NAMELEN < *err.max ? entry.NAMELEN : *err.max;
    std::memcpy(err.name, entry.NAME, static_cast<size_t>(count));
    *err.len = count;
}

// Names `culprit`, closes every file and returns `result`.
int16_t fail_naming(const STACKENTRY& culprit, FILESTACK* stack, const ErrorNameOutputs& err, int16_t result) {
    report_name(culprit, err);
    CLOSEALLFILES(stack);
    return result;
}

// Pushes the file named after the command word that ends at `after_word`:
// 0 when it is to be read next, else the result that ends the listing.
int16_t push(FILESTACK* stack, char* after_word, const ErrorNameOutputs& err) {
    if (stack->LEVEL + 1 >= stack->CAPACITY) {
        CLOSEALLFILES(stack);
        return kChainTooDeep;
    }
    STACKENTRY& pushed = stack->ENTRIES[++stack->LEVEL];
    pushed.FNUM = -1;
    int16_t name_length = 0;
    const char* name = chain::next_word(after_word, &name_length);
    chain::name_entry(&pushed, name, name_length);
    const int16_t earlier = chain::opened_twice(stack);
    if (earlier != -1) return fail_naming(stack->ENTRIES[earlier], stack, err, kChainLoop);
    return 0;
}

} // namespace

int16_t GETLINEFROM(const char* name, int16_t name_length, int16_t* file_number, char* line, int16_t max_length,
                    int16_t* line_length) {
    if (*file_number == -1) {
        const int16_t error = OPENEDIT_(name, name_length, file_number, nullptr);
        if (error != 0) {
            close_and_clear(file_number);
            return error;
        }
    }
    return READ_EDIT_(file_number, line, max_length, line_length);
}

int16_t READOBEYFILE(const char* name, int16_t name_length, char* line, int16_t line_max, int16_t* line_length,
                     FILESTACK* stack, char* error_name, int16_t* error_name_max, int16_t* error_name_length) {
    const ErrorNameOutputs err{error_name, error_name_max, error_name_length};
    if (stack->LEVEL == -1) start_listing(stack);
    STACKENTRY* const top = &stack->ENTRIES[stack->LEVEL];
    if (top->FNUM == -1) chain::name_entry(top, name, name_length);
    for (;;) {
        STACKENTRY* const entry = &stack->ENTRIES[stack->LEVEL];
        const int16_t error = GETLINEFROM(entry->NAME, entry->NAMELEN, &entry->FNUM, line,
                                          static_cast<int16_t>(line_max - 1), line_length);
        if (error == 0) {
            line[*line_length] = 0;
            char* after_word = chain::obey_command(line);
            if (!after_word) return 0;
            const int16_t stop = push(stack, after_word, err);
            if (stop != 0) return stop;
        } else if (error == file_error::kEndOfFile) {
            entry->FNUM = -1;
            if (--stack->LEVEL == -1) return kChainEnd;
        } else {
            return fail_naming(*entry, stack, err, error);
        }
    }
}
