// The lines of a stop on standard error, in the form of a place in a file
// that compilers use.
#include "stop_lines.h"

#include "platform/errors.h"
#include "platform/standard_error.h"
#include "reports/escaping.h"

namespace reports {

namespace {

std::string place_of(const Place& place) { return escaped_path(place.path) + ":" + std::to_string(place.line) + ": "; }

} // namespace

std::string what_went_wrong(const platform::Stop& stop, const Fault& fault) {
    switch (*stop.reason) {
    case StopReason::kCallsItself:
        return escaped_text(stop.text) + " calls itself";
    case StopReason::kTooManyFiles:
        return "more than 10 files chained";
    case StopReason::kFileError:
        return fault.error != 0 ? escaped_text(fault.failed) + ": " + platform::error_text(fault.error) : "file-system error";
    case StopReason::kNameMissing:
        return "OBEY file name missing";
    case StopReason::kUnknownKeyWord:
        return "unknown key word: " + escaped_text(stop.text);
    }
    return {};
}

void say_where(const std::string& words, const Fault& fault) {
    const std::vector<Place>& places = fault.places;
    if (places.empty()) {
        platform::say_on_stderr("flatcmds: " + words);
        return;
    }
    platform::say_on_stderr(place_of(places.back()) + words);
    for (auto place = places.rbegin() + 1; place != places.rend(); ++place)
        platform::say_on_stderr(place_of(*place) + "obeyed from here");
}

void say_wrong_parameters(const std::string& words) {
    platform::say_on_stderr("flatcmds: " + words);
    platform::say_on_stderr("Try 'flatcmds --help' for more information.");
}

} // namespace reports
