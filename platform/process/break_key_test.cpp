// The BREAK key of a terminal OUT.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "platform/guardian.h"

namespace {

using test_support::run_in_child;

TEST_F(Files, BreakOnTerminalFailsTheNextWrite) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const auto child = run_in_child([slave] {
        dup2(slave, STDOUT_FILENO);
        const int16_t file_number = open_out("$TERM");
        if (device_of(file_number) != kDeviceTerminal) _exit(2);
        if (WRITEX(file_number, "one", 3) != 0) _exit(3);
        raise(SIGINT);
        if (WRITEX(file_number, "two", 3) != file_error::kBreakOnTerminal) _exit(4);
        int16_t last_error = 0;
        FILE_GETINFO_(file_number, &last_error, nullptr);
        if (last_error != file_error::kBreakOnTerminal) _exit(5);
        if (WRITEX(file_number, "three", 5) != 0) _exit(6);
        _exit(0);
    });
    EXPECT_EQ(child.status, 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string shown;
    char buffer[256];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(got));
    close(master);
    close(slave);
    EXPECT_NE(shown.find("one"), std::string::npos) << shown;
    EXPECT_NE(shown.find("three"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("two"), std::string::npos) << shown;
}

TEST_F(Files, CtrlCEndsTheRunWhenOutIsNoTerminal) {
    const auto child = run_in_child([] {
        open_out("$TERM");
        raise(SIGINT);
        _exit(0);
    });
    EXPECT_EQ(child.status, 128 + SIGINT);
}

// A job that a script started in the background keeps SIGINT ignored: a
// terminal OUT then has no BREAK key.
TEST_F(Files, NoBreakKeyWhenSigintStartsIgnored) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const auto child = run_in_child([slave] {
        signal(SIGINT, SIG_IGN);
        dup2(slave, STDOUT_FILENO);
        const int16_t file_number = open_out("$TERM");
        raise(SIGINT);
        if (WRITEX(file_number, "one", 3) != 0) _exit(3);
        struct sigaction action = {};
        sigaction(SIGINT, nullptr, &action);
        _exit(action.sa_handler == SIG_IGN ? 0 : 4);
    });
    close(master);
    close(slave);
    EXPECT_EQ(child.status, 0);
}

} // namespace
