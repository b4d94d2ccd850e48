// The host-file line: a Guardian name typed as a host path.
#include "reports/host_file.h"

#include <sys/stat.h>

#include <string>

#include "platform/facts.h"
#include "platform/guardian.h"
#include "platform/standard_error.h"
#include "reports/escaping.h"

namespace reports {

namespace {

bool is_regular_host_file(std::string_view path) {
    struct stat st;
    return stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void say_if_host_file(std::string_view typed) {
    // No Guardian name holds a slash: one that does is a path of the host.
    if (typed.find('/') == std::string_view::npos || !is_regular_host_file(typed)) return;
    const std::string shown = "flatcmds: " + escaped_path(typed) + " is a host file";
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
