// The window's run ends in ways the terminal does not see: Ctrl-C typed in the window, or the
// X server going away. Either way the run ends with its status and a message where one is due,
// not a crash, and the terminal it was started from is left as it was found, although the
// menus had put it in raw mode before the window opened.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "support/card_window.h"
#include "support/case_names.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/xvfb.h"

namespace {

using test_support::PrintTo;

using namespace std::chrono_literals;

enum class Action { ctrl_c_in_the_window, server_dies };

struct WindowEnding {
    const char* name;
    Action action;
    int status;
    bool names_the_server; // on standard error, which is otherwise empty
};

// clang-format off
const WindowEnding endings[] = {
    {"CtrlCInTheWindow", Action::ctrl_c_in_the_window, 130, false},
    {"ServerDies",       Action::server_dies,          3,   true},
};
// clang-format on

class WindowRunEnds : public testing::TestWithParam<WindowEnding> {};

TEST_P(WindowRunEnds, WithItsStatusAndTheTerminalAsItWas) {
    const WindowEnding& e = GetParam();
    if (const std::string missing = test_support::missing_window_tools(); !missing.empty())
        GTEST_SKIP() << missing;
    test_support::Xvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    test_support::Scratch scratch;
    const std::string frame_log = scratch.path("frames.log");

    // The menus at the terminal put it in raw mode before the window opens.
    process::Options options = process::at_terminal(CRTCARD_BINARY, {"ASK"});
    options.steps = {process::expect_then_send("detect: ", "8"),
                     process::expect_then_send("default: ", "p")};
    options.env = {{"DISPLAY", xvfb.display()},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"CRTCARD_FRAME_LOG", frame_log},
                   {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.standard_error = process::Output::pipe;
    options.timeout_ms = 30000;
    process::Running run(options);

    // Once the card is on screen, the terminal's settings as the program has them, read
    // through its standard input; then the run is ended from the window's side, in the
    // melody.
    const std::string window = test_support::wait_for_card_window(run, xvfb.display(), frame_log);
    std::optional<termios> during;
    if (!window.empty()) {
        std::string pid =
            test_support::run_tool({"xdotool", "getwindowpid", window}, xvfb.display());
        pid = pid.substr(0, pid.find('\n'));
        if (const int fd = open(("/proc/" + pid + "/fd/0").c_str(), O_RDONLY | O_NOCTTY); fd >= 0) {
            termios settings{};
            if (tcgetattr(fd, &settings) == 0)
                during = settings;
            close(fd);
        }
        if (e.action == Action::ctrl_c_in_the_window)
            test_support::run_tool({"xdotool", "key", "--window", window, "ctrl+c"},
                                   xvfb.display());
        else
            xvfb.stop();
    }
    const process::Result result = run.wait(30s);

    ASSERT_FALSE(window.empty()) << "the card never came on screen: " << result.summary();
    EXPECT_TRUE(result.exited_with(e.status)) << result.summary();
    const std::string message =
        "crtcard: lost the connection to the X server \"" + xvfb.display() + "\"\n";
    EXPECT_EQ(result.standard_error, e.names_the_server ? message : "");
    ASSERT_TRUE(during) << "the program's terminal could not be read";
    EXPECT_NE(process::termios_string(*during), result.termios_before_text)
        << "the menus should have left the terminal in raw mode";
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowRunEnds, testing::ValuesIn(endings), test_support::case_name);

} // namespace
