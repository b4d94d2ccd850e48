// Inside the stand-in: what the file procedures and the stop tell the run's
// observer. Each costs a test of a null pointer when there is none.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/file_table.h"
#include "platform/observer.h"

namespace platform {

bool observed();
void tell_reader_opened(const OpenFile& f, std::string_view path, std::string_view name);
void tell_reader_closed(const OpenFile& f);
// The whole text of a name that did not resolve, kept for the failed open
// of the part of it that the caller hands on.
void keep_unresolved(std::string_view given);
void tell_open_failed_unparsed(std::string_view given, int16_t error);
void tell_open_failed(std::string_view name, std::string_view path, int16_t error);
// The observer's lines of a normal stop: false when none failed.
bool tell_stopping(const Stop& stop);
// The reason that the program told for this stop; null: none.
const StopReason* told_stop_reason();
bool tell_stopped(const Stop& stop, int status);
void tell_stopped_abnormally();
// Forgets the observer and what was kept for it, as at the start of a run.
void reset_observer();

} // namespace platform
