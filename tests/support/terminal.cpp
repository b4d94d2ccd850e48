#include "support/terminal.h"

#include <pty.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

Terminal::Terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
}

Terminal::~Terminal() {
    close(master_);
    if (slave_ >= 0) close(slave_);
}

std::string Terminal::shown(const std::function<void(const std::string&)>& as_it_grows) {
    close(slave_);
    slave_ = -1;
    std::string text;
    char buffer[4096];
    // EIO once the last slave is closed, at the end of the last child on it.
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
        if (as_it_grows) as_it_grows(text);
    }
    return text;
}

} // namespace test_support
