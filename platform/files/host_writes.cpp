// The one way of the stand-in's bytes, and the host's own rooms', to a host
// file.
#include "platform/host_writes.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

HostWrite host_write = ::write;

// A descriptor that the caller left non-blocking is waited on when full; its
// flags stay as the caller set them, for the caller shares that open file.
int write_all(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = host_write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return errno;
            pollfd writable = {fd, POLLOUT, 0};
            poll(&writable, 1, -1);
            continue;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return 0;
}

} // namespace platform
