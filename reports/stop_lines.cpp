// The lines of a stop on standard error, in the form of a place in a file
// that compilers use.
#include "stop_lines.h"

#include "platform/standard_error.h"
#include "reports/escaping.h"
#include "reports/fault_lines.h"

namespace reports {

std::string what_went_wrong(const platform::Stop& stop, const Fault& fault) {
    // The reason is read unchecked, so call this only for a stop that has one.
    switch (*stop.reason) {
    case platform::StopReason::kCallsItself:
        return calls_itself_words(stop.text);
    case platform::StopReason::kTooManyFiles:
        return too_many_files_words();
    case platform::StopReason::kFileError:
        // The error stays 0 when the first fault kept was no failed open or read, such as a reader
        // closed before its end.
        return fault.error != 0 ? file_error_words(fault.failed, fault.error) : "file-system error";
    case platform::StopReason::kNameMissing:
        return "OBEY file name missing";
    case platform::StopReason::kUnknownKeyWord:
        return "unknown key word: " + escaped_text(stop.text);
    }
    return {};
}

void say_where(const std::string& words, const Fault& fault) {
    const std::vector<Place>& places = fault.places;
    platform::say_on_stderr(line_at(places.empty() ? nullptr : &places.back(), words));
    if (places.empty()) return;
    // Places run outermost first, so the walk goes backwards from the one before the last, already
    // said: for A at 2 and B at 31, B's line carries the words and A's follows.
    for (auto place = places.rbegin() + 1; place != places.rend(); ++place)
        platform::say_on_stderr(line_at(&*place, "obeyed from here"));
}

} // namespace reports
