/*
 * Holds the test's end of a pseudo-terminal: children write to the slave, and the test reads and
 * types at the master. shown() reads until the slave side is closed, while shown_until() stops at
 * a marker and keeps the surplus in unread_ for its next call.
 */
#include "support/terminal.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/sandbox.h"

namespace test_support {

Terminal::Terminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
}

Terminal::~Terminal() {
    close(master_);
    if (slave_ >= 0) close(slave_);
}

std::string Terminal::shown(const std::function<void(const std::string&)>& as_it_grows) {
    // While the test itself held a slave open, the read below would never see the end.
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

void Terminal::type(std::string_view keys) {
    while (!keys.empty()) {
        // A write may take only some of the keys; the loop sends the rest.
        const ssize_t n = write(master_, keys.data(), keys.size());
        if (n <= 0) throw std::runtime_error("the terminal takes no keys");
        keys.remove_prefix(static_cast<size_t>(n));
    }
}

std::string Terminal::shown_until(std::string_view marker) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
    // Searching all of unread_ finds a marker split between two reads, or one left over without
    // reading.
    for (size_t at; (at = unread_.find(marker)) == std::string::npos;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready = {master_, POLLIN, 0};
        char buffer[4096];
        ssize_t n = 0;
        // The time check comes first because poll would wait without limit on a negative timeout.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0 ||
            (n = read(master_, buffer, sizeof buffer)) <= 0)
            throw std::runtime_error("the terminal never showed " + std::string(marker) + "; it showed:\n" + unread_);
        unread_.append(buffer, static_cast<size_t>(n));
    }
    // With "ab$ cd" and marker "$ ", end is 4: "ab$ " is returned and "cd" stays.
    const size_t end = unread_.find(marker) + marker.size();
    std::string text = unread_.substr(0, end);
    unread_.erase(0, end);
    return text;
}

} // namespace test_support
