// C's escapes of the bytes that would break a line, as the stand-in's own
// lines show them.
#include "reports/escaping.h"

#include "platform/standard_error.h"

namespace reports {

std::string escaped_text(std::string_view text) { return platform::escaped_for_line(text, false); }

std::string escaped_path(std::string_view path) { return platform::escaped_for_line(path, true); }

} // namespace reports
