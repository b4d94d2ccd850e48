// Inside the stand-in: EDIT files opened for reading, their lines taken out
// of the open file's block. Nothing outside platform/ includes this file.
#pragma once

#include <cstdint>
#include <string>

#include "files/file_table.h"

namespace platform {

// Opens the regular file at `path` for reading into `f` (a file found to
// be one): 0 and its file number, or the error.
int16_t open_edit_for_reading(OpenFile& f, const std::string& path, int16_t* file_number);

} // namespace platform
