// The X server goes away while the window is open: the run ends with a message and a failure
// status, not a crash, and the terminal is left as it was found.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/pty_run.h"
#include "support/xvfb.h"

namespace {

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(XServer, DyingWhileTheWindowIsOpenEndsTheRunCleanly) {
    if (!have("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    test_support::Xvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    pty_run::Options options;
    options.program = CRTCARD_BINARY;
    options.args = {"VGA"};
    options.env = {{"DISPLAY", xvfb.display()},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.standard_error = pty_run::Output::pipe;
    options.timeout_ms = 20000;
    // The melody plays for about seven seconds: the server dies in the middle of it.
    std::thread killer([&xvfb] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        xvfb.stop();
    });
    const pty_run::Result result = pty_run::run(options);
    killer.join();
    EXPECT_TRUE(result.exited) << result.summary();
    EXPECT_FALSE(result.signaled) << result.summary();
    EXPECT_EQ(result.exit_status, 3) << result.summary();
    EXPECT_NE(result.standard_error.find("crtcard: lost the connection to the X server \"" +
                                         xvfb.display() + "\""),
              std::string::npos)
        << result.standard_error;
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

} // namespace
