// The BREAK key of a terminal OUT.
#include <signal.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "platform/guardian.h"
#include "support/terminal.h"

namespace {

using test_support::run_in_child;

// The child's exit status names the step that failed: 2 for the device kind, 3 to 6 for the writes
// and the error kept. The parent then checks what reached the terminal.
TEST_F(Files, BreakOnTerminalFailsTheNextWrite) {
    test_support::Terminal terminal;
    const auto child = run_in_child([&terminal] {
        dup2(terminal.slave(), STDOUT_FILENO);
        const int16_t file_number = open_out("$TERM");
        if (device_of(file_number) != kDeviceTerminal) _exit(2);
        if (WRITEX(file_number, "one", 3) != 0) _exit(3);
        // raise returns only after the handler has run, so the BREAK is already noted when the
        // next write starts.
        raise(SIGINT);
        if (WRITEX(file_number, "two", 3) != file_error::kBreakOnTerminal) _exit(4);
        int16_t last_error = 0;
        FILE_GETINFO_(file_number, &last_error, nullptr);
        if (last_error != file_error::kBreakOnTerminal) _exit(5);
        // The failed write used the BREAK up, as take_break clears it, so this one goes through.
        if (WRITEX(file_number, "three", 5) != 0) _exit(6);
        _exit(0);
    });
    EXPECT_EQ(child.status, 0);
    const std::string shown = terminal.shown();
    EXPECT_NE(shown.find("one"), std::string::npos) << shown;
    EXPECT_NE(shown.find("three"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("two"), std::string::npos) << shown;
}

TEST_F(Files, CtrlCEndsTheRunWhenOutIsNoTerminal) {
    const auto child = run_in_child([] {
        open_out("$TERM");
        // No handler is expected here: SIGINT kills the child before _exit(0), giving 130.
        raise(SIGINT);
        _exit(0);
    });
    EXPECT_EQ(child.status, 128 + SIGINT);
}

// A job that a script started in the background keeps SIGINT ignored: a
// terminal OUT then has no BREAK key.
TEST_F(Files, NoBreakKeyWhenSigintStartsIgnored) {
    const test_support::Terminal terminal;
    const auto child = run_in_child([&terminal] {
        // Must come before the open: catch_break leaves SIGINT alone only if it finds it ignored.
        signal(SIGINT, SIG_IGN);
        dup2(terminal.slave(), STDOUT_FILENO);
        const int16_t file_number = open_out("$TERM");
        raise(SIGINT);
        if (WRITEX(file_number, "one", 3) != 0) _exit(3);
        struct sigaction action = {};
        sigaction(SIGINT, nullptr, &action);
        _exit(action.sa_handler == SIG_IGN ? 0 : 4);
    });
    EXPECT_EQ(child.status, 0);
}

} // namespace
