// The stand-in's face to the tests: its inside, without its headers.
#include "platform/testing.h"

#include "names/names.h"
#include "process/begin_run.h"
#include "process/startup_message.h"

bool platform::testing::begin_run(std::string* error) { return platform::begin_run(error); }

bool platform::testing::build_startup_message(int argc, const char* const* argv, int16_t* message, int16_t* length,
                                              std::string* error) {
    return platform::build_startup_message(argc, argv, message, length, error);
}
