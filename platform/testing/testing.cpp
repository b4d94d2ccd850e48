// The stand-in's face to the tests: its inside, without its headers.
#include "platform/testing.h"

#include "names/names.h"
#include "process/startup_message.h"

bool host::testing::begin_run(std::string* error) { return host::begin_run(error); }

bool host::testing::build_startup_message(int argc, const char* const* argv, int16_t* message,
                                          int16_t* length, std::string* error) {
    return host::build_startup_message(argc, argv, message, length, error);
}
