// The lines about the settings at a stop: a GUARDIAN_ROOT without G where a
// volume was not found, or else the default-subvolume line, where the
// defaults come from when they fell back and the outermost file was not
// found there.
#include "default_subvolume.h"

#include <string>

#include "platform/facts.h"
#include "platform/guardian.h"
#include "platform/standard_error.h"
#include "reports/escaping.h"

namespace reports {

bool say_if_root_has_no_g(const Fault& fault) {
    if (fault.error != file_error::kNoSuchDevice || !platform::root_set_without_g()) return false;
    platform::say_own_line("GUARDIAN_ROOT has no G directory: set it to the directory that holds G");
    return true;
}

void say_if_defaults_fell_back(std::string_view typed, const Fault& fault) {
    const bool outermost_not_found =
        fault.taken && fault.places.empty() &&
        (fault.error == file_error::kNoSuchFile || fault.error == file_error::kNoSuchDevice);
    // A name without a $ takes its volume, or its volume and subvolume, from
    // the defaults.
    if (!outermost_not_found || typed.find('$') != std::string_view::npos || !platform::defaults_fell_back() ||
        platform::said_no_g_directory())
        return;
    platform::say_own_line("the default subvolume is " + platform::default_subvolume() + ": run flatcmds in " +
                           escaped_path(platform::root()) + "/G/<vol>/<subvol> or set GUARDIAN_DEFAULTS");
}

} // namespace reports
