// The main procedure: start-up, the checks on the run parameters, the listing
// loop and the closing messages. Every path ends by stopping the process.
#include "run/flatcmds.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "chain/chain.h"
#include "output/display.h"
#include "output/out.h"
#include "platform/exit_status.h"
#include "platform/guardian.h"
#include "platform/observer.h"
#include "run/texts.h"

using namespace std::literals;

alignas(int16_t) char STARTUPMSG[kStartupMessageBytes];
TokenArea TOKENAREA;

namespace {

struct RunState {
    int16_t chain_switch = 0; // -1: every listed line carries the file chain
    FILESTACK stack;
    char line[kLineBytes];
    int16_t line_length = 0;
    char error_name[kNameBytes];
    int16_t error_name_length = 0;
};

using exit_status::kCompleted;
using exit_status::kStoppedShort;
using exit_status::kUsageError;
using platform::StopReason;

// Every stop but the abnormal one. An early end passes the text that its
// reason needs.
[[noreturn]] void end_run(int16_t completion_code, std::string_view text = {}) {
    CLOSEALLEDIT();
    PROCESS_STOP_(nullptr, text.data(), static_cast<int16_t>(text.size()), &completion_code);
}

// An early end tells the seam its reason first.
[[noreturn]] void end_early(int16_t completion_code, StopReason reason, std::string_view text = {}) {
    platform::tell_stop_reason(reason);
    end_run(completion_code, text);
}

// The help text, then the end of the run.
[[noreturn]] void help_and_end() {
    PRINTHELP();
    end_run(kCompleted);
}

// The help text, then the end of a run whose parameters were wrong.
[[noreturn]] void help_and_refuse(StopReason reason, std::string_view word = {}) {
    PRINTHELP();
    end_early(kUsageError, reason, word);
}

bool token_is(const TOKEN& token, std::string_view word) {
    return token.LEN == static_cast<int16_t>(word.size()) && std::memcmp(token.START, word.data(), word.size()) == 0;
}

// Opens the OUT file that the startup message names, or stops abnormally.
void open_out() {
    int16_t name_length = 0;
    OLDFILENAME_TO_FILENAME_(reinterpret_cast<const int16_t*>(STARTUPMSG + kStartupOutAt), OUTBUF, kNameBytes,
                             &name_length);
    if (OPENOUTFILE(OUTBUF, name_length, &OUTFNUM) == 0) return;
    constexpr std::string_view kStopText = "Can't open OUT file"sv;
    OUTPTR = move_text(OUTBUF, kStopText);
    const int16_t abnormal = 1;
    PROCESS_STOP_(&abnormal, OUTBUF, static_cast<int16_t>(kStopText.size()), nullptr);
}

// The parameter text, upshifted in place and split into TOKENAREA.
void split_parameters() {
    char* text = STARTUPMSG + kStartupTextAt;
    const char* end = static_cast<const char*>(std::memchr(text, 0, kStartupTextBytes));
    int16_t length = static_cast<int16_t>(end ? end - text : kStartupTextBytes);
    STRING_UPSHIFT_(text, length, text, length, &length);
    const char special[1] = {};
    const char separators[] = {','};
    PARSER(text, length, &TOKENAREA, special, 0, separators, sizeof separators);
}

// The keyword checks; returns the chain switch or ends the run.
int16_t check_keyword() {
    const TOKEN* tokens = TOKENAREA.TOKENS;
    if (token_is(tokens[0], "-H"sv) || token_is(tokens[0], "-HELP"sv)) help_and_end();
    if (tokens[1].LEN == 0 && tokens[2].LEN == 0) return 0;
    const bool chained = token_is(tokens[1], "FILECHAIN"sv);
    if (chained && tokens[2].LEN == 0) return -1;
    write_text_line("Unknown key word used"sv);
    // The word refused: the second token, or the third after FILECHAIN.
    const TOKEN& word = tokens[chained ? 2 : 1];
    help_and_refuse(StopReason::kUnknownKeyWord, {word.START, static_cast<size_t>(word.LEN)});
}

// Adds a name, as it is displayed, at `at`: the byte after it.
char* add_display_name(char* at, const char* name, int16_t name_length) {
    int16_t shown = 0;
    STRIPMYNODENAME_(name, name_length, at, kNameBytes, &shown);
    return at + shown;
}

void add_number(int32_t value) { OUTPTR += DNUMOUT(OUTPTR, value, 10, nullptr); }

// FILECHAIN's prefix of a line, built at OUTBUF: each name of the chain as
// shown and a blank, the last blank made a colon, and one blank more; the
// byte after it. A procedure of its own, flattened: here the compiler sees
// that the line's stores go into OUTBUF alone and makes the local node's
// prefix once a line, where in the listing loop it would load it again for
// each name (the speed hint "FILECHAIN's prefix built in a procedure of its
// own", bench/hints.md).
[[gnu::flatten, gnu::noinline]] char* add_chain_prefix(const FILESTACK& stack) {
    char* at = OUTBUF;
    // The entries walked by a pointer to the last one, found once: for all
    // the compiler knows, each byte stored in the line could change LEVEL,
    // which an index would read again for every name (the speed hint "the
    // chain's entries walked by a pointer", bench/hints.md).
    // A listed line comes from a file of the chain: there is at least one.
    const STACKENTRY* const last = stack.ENTRIES + stack.LEVEL;
    const STACKENTRY* entry = stack.ENTRIES;
    do {
        at = add_display_name(at, entry->NAME, entry->NAMELEN);
        *at++ = ' ';
    } while (++entry <= last);
    at[-1] = ':';
    *at++ = ' ';
    return at;
}

void write_listed_line(const RunState& run) {
    char* const at = run.chain_switch ? add_chain_prefix(run.stack) : OUTBUF;
    OUTPTR = move_bytes(at, run.line, run.line_length);
    write_built_line();
}

// The closing reports run once; out of line, so that the flattened listing
// loop below holds only what each line runs (the speed hint "the
// closing reports out of line", bench/hints.md).
[[noreturn, gnu::noinline]] void report_success() {
    write_text_line("Read successful"sv);
    end_run(kCompleted);
}

[[noreturn, gnu::noinline]] void report_loop(const RunState& run) {
    write_text_line("*** Error ***"sv);
    OUTPTR = move_text(OUTBUF, "File "sv);
    OUTPTR = add_display_name(OUTPTR, run.error_name, run.error_name_length);
    // The stop's text is the name as shown, out of OUTBUF, which the chain
    // report's lines overwrite.
    char looping[kNameBytes];
    const char* const looping_end = add_display_name(looping, run.error_name, run.error_name_length);
    OUTPTR = move_text(OUTPTR, " calles itself!"sv);
    write_built_line();
    PRINTFILECHAIN(&run.stack);
    write_text_line("Read aborted"sv);
    end_early(kStoppedShort, StopReason::kCallsItself, {looping, static_cast<size_t>(looping_end - looping)});
}

[[noreturn, gnu::noinline]] void report_too_deep(const RunState& run) {
    OUTPTR = move_text(OUTBUF, "More than "sv);
    add_number(kMaxChainedFiles);
    OUTPTR = move_text(OUTPTR, " files chained"sv);
    write_built_line();
    PRINTFILECHAIN(&run.stack);
    write_text_line("Read aborted"sv);
    end_early(kStoppedShort, StopReason::kTooManyFiles);
}

[[noreturn, gnu::noinline]] void report_file_error(const RunState& run, int16_t error) {
    OUTPTR = move_text(OUTBUF, "Error "sv);
    add_number(error);
    OUTPTR = move_text(OUTPTR, " while accessing OBEY file: "sv);
    OUTPTR = move_bytes(OUTPTR, run.error_name, run.error_name_length);
    write_built_line();
    if (run.stack.LEVEL > 0) PRINTFILECHAIN(&run.stack);
    write_text_line("Read aborted"sv);
    end_early(kStoppedShort, StopReason::kFileError);
}

// One piece for the compiler: every call that a line makes, down to the
// block append, inlined into the loop, where the values that a line's calls
// share stay in registers (the speed hint "list_tree flattened", bench/hints.md).
// OPENEDIT_ and FILENAME_RESOLVE_, once a file, the closing reports and
// FILECHAIN's prefix stay out of line, each with a hint of its own.
[[noreturn, gnu::flatten]] void list_tree(RunState& run) {
    const TOKEN& file = TOKENAREA.TOKENS[0];
    int16_t error_name_max = kNameBytes;
    run.stack.LEVEL = -1;
    run.stack.CAPACITY = kMaxChainedFiles;
    for (;;) {
        const int16_t result = READOBEYFILE(file.START, file.LEN, run.line, kLineBytes, &run.line_length, &run.stack,
                                            run.error_name, &error_name_max, &run.error_name_length);
        if (result == 0) {
            write_listed_line(run);
            continue;
        }
        if (result == kChainLoop) report_loop(run);
        if (result == kChainEnd) report_success();
        if (result == kChainTooDeep) report_too_deep(run);
        report_file_error(run, result);
    }
}

} // namespace

void GETSTARTUP(int16_t*, int16_t*, const int16_t* message, int16_t length, int16_t) {
    // (length + 1) / 2 words in 16-bit arithmetic, never beyond STARTUPMSG.
    const int16_t words = static_cast<int16_t>(static_cast<int16_t>(length + 1) / 2);
    const int bytes = std::clamp(words * 2, 0, static_cast<int>(kStartupMessageBytes));
    std::memcpy(STARTUPMSG, message, static_cast<size_t>(bytes));
}

void ORPYXLLIK() { INITIALIZER(nullptr, nullptr, GETSTARTUP); }

void FLATCMDS() {
    RunState run;
    ORPYXLLIK();
    open_out();
    if (STARTUPMSG[kStartupTextAt] == 0) {
        write_text_line("OBEY File name missing"sv);
        help_and_refuse(StopReason::kNameMissing);
    }
    split_parameters();
    PRINTBANNER();
    run.chain_switch = check_keyword();
    list_tree(run);
}

void show_version() {
    ORPYXLLIK();
    open_out();
    T5309H02_FLATCMDS101_06SEP2001();
    PROCESS_STOP_(nullptr, nullptr, 0, nullptr);
}
