// Inside the stand-in: the last request by name that failed, kept so that
// the abnormal stop can say which name and why. Nothing outside platform/
// includes this file.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct FailedRequest {
    std::string name;  // as resolved, or as given when it does not resolve
    int16_t error = 0; // 0: no request by name has failed
};

const FailedRequest& last_failed_request();
// Forgets it, as at the start of a run.
void reset_failed_request();

} // namespace platform
