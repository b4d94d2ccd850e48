// The start of a run: what an earlier run in this process left is forgotten,
// and the settings are read.
#include "files/block_writing.h"
#include "process/break_key.h"
#include "files/file_opening.h"
#include "files/file_table.h"
#include "names/names.h"
#include "process/begin_run.h"
#include "names/settings.h"
#include "files/directory_listing.h"
#include "reports/record.h"

bool platform::begin_run(std::string* error) {
    reset_files();
    reset_writing();
    reset_break();
    reset_failed_request();
    reset_record();
    platform::forget_listings();
    return read_settings(error);
}
