// The host-file line or the no-host-file line: a Guardian name typed as a
// host path.
#include "reports/host_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/facts.h"
#include "platform/guardian.h"
#include "platform/standard_error.h"
#include "reports/escaping.h"

namespace reports {

namespace {

// Where nothing is there, a Guardian name was meant; but a word with a
// slash only first or last (/OUT, /BAD/) is a run-option list rather than a
// path of a file.
void say_if_nothing_there(std::string_view typed) {
    if (typed.ends_with('/') || typed.find('/', 1) == std::string_view::npos) return;
    platform::say_own_line(escaped_path(typed) +
                           " is no host file; flatcmds takes Guardian names, such as $SYSTEM.STARTUP.STRTCOLD");
}

} // namespace

void say_if_host_file(std::string_view typed) {
    // No Guardian name holds a slash: one that does is a path of the host.
    if (typed.find('/') == std::string_view::npos) return;
    struct stat st;
    if (stat(std::string(typed).c_str(), &st) != 0) {
        if (errno == ENOENT) say_if_nothing_there(typed);
        return;
    }
    if (!S_ISREG(st.st_mode)) return;
    const std::string shown = platform::own_line(escaped_path(typed) + " is a host file");
    std::string name;
    switch (platform::guardian_name_of(typed, name)) {
    case platform::HostPathName::kNamed:
        platform::say_on_stderr(shown + "; its name here is " + escaped_text(name));
        break;
    case platform::HostPathName::kNoName:
        platform::say_on_stderr(shown + " with no Guardian name");
        break;
    case platform::HostPathName::kOutsideRoot:
        platform::say_on_stderr(shown + " outside the root, " + escaped_path(platform::root()));
        break;
    }
}

} // namespace reports
