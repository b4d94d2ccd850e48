// The start of a run: what an earlier run in this process left is forgotten,
// and the settings are read.
#include "process/begin_run.h"

#include "files/block_writing.h"
#include "files/directory_listing.h"
#include "files/file_opening.h"
#include "files/file_table.h"
#include "files/home_terminal_place.h"
#include "files/shown_output.h"
#include "names/settings.h"
#include "process/break_key.h"
#include "process/observing.h"

bool platform::begin_run(std::string* error) {
    reset_files();
    reset_writing();
    reset_shown_output();
    reset_break();
    reset_failed_request();
    reset_observer();
    reset_home_terminal();
    forget_listings();
    return read_settings(error);
}
