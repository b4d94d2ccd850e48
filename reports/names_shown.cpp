// Names and paths as the reports show them.
#include "reports/names_shown.h"

#include "platform/facts.h"

namespace reports {

std::string path_as_shown(std::string_view path) {
    const std::string& cwd = platform::current_directory();
    const std::string absolute = platform::absolute_host_path(path);
    // The closing slash keeps /a/bc from passing as below /a/b. For the root it is there already,
    // and a second would match no path.
    const std::string below = cwd == "/" ? cwd : cwd + "/";
    return absolute.starts_with(below) ? absolute.substr(below.size()) : absolute;
}

std::string name_as_shown(std::string_view name) {
    // The dot ends the node, so with \N local, \N.$A.B.C loses its prefix and \N2.$A.B.C keeps it.
    const std::string local = "\\" + platform::local_node() + ".";
    return std::string(name.starts_with(local) ? name.substr(local.size()) : name);
}

std::string failed_open_name(const platform::OpenFailed& failed) {
    // Only a parsed name can lose its node; others stay as given.
    if (failed.parsed) return name_as_shown(failed.name);
    return failed.name.empty() ? "(empty name)" : std::string(failed.name);
}

} // namespace reports
