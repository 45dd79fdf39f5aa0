// The window's run ends in ways the terminal does not see: Ctrl-C typed in the window, or the
// X server going away. Either way the run ends with its status and a message where one is due,
// not a crash, and the terminal it was started from is left as it was found, although the
// menus had put it in raw mode before the window opened.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "support/pty_run.h"
#include "support/screenshot.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// What a command printed, its last line break taken off; "" when it could not run.
std::string output_of(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "";
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    pclose(pipe);
    if (const size_t end = text.find('\n'); end != std::string::npos)
        text.resize(end);
    return text;
}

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
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!have(tool))
            GTEST_SKIP() << tool << " is not installed";
    test_support::Xvfb xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    char folder[] = "/tmp/crtcard_x_server_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string frame_log = std::string(folder) + "/frames.log";

    pty_run::Options options;
    options.program = CRTCARD_BINARY;
    // The menus at the terminal put it in raw mode before the window opens.
    options.args = {"ASK"};
    options.steps = {pty_run::expect_then_send("detect: ", "8"),
                     pty_run::expect_then_send("default: ", "p")};
    options.env = {{"DISPLAY", xvfb.display()},
                   {"SDL_AUDIODRIVER", "dummy"},
                   {"CRTCARD_FRAME_LOG", frame_log},
                   {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.standard_error = pty_run::Output::pipe;
    options.timeout_ms = 30000;

    // Once the card is on screen, the terminal's settings as the program has them, read
    // through its standard input; then the run is ended from the window's side, in the
    // melody.
    std::optional<termios> during;
    std::string window;
    std::thread ender([&] {
        const std::string display = "DISPLAY=" + xvfb.display() + " ";
        for (auto until = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < until && window.empty();
             std::this_thread::sleep_for(20ms)) {
            const std::string log = test_support::read_file(frame_log);
            if (log.find('\n') != std::string::npos)
                window = output_of(display + "xdotool search --name '^crtcard - ' 2>/dev/null");
        }
        if (window.empty())
            return; // the run times out and the test says so
        const std::string pid = output_of(display + "xdotool getwindowpid " + window);
        if (const int fd = open(("/proc/" + pid + "/fd/0").c_str(), O_RDONLY | O_NOCTTY); fd >= 0) {
            termios settings{};
            if (tcgetattr(fd, &settings) == 0)
                during = settings;
            close(fd);
        }
        if (e.action == Action::ctrl_c_in_the_window)
            std::system(
                (display + "xdotool key --window " + window + " ctrl+c 2>/dev/null").c_str());
        else
            xvfb.stop();
    });
    const pty_run::Result result = pty_run::run(options);
    ender.join();
    std::system((std::string("rm -rf ") + folder).c_str());

    ASSERT_FALSE(window.empty()) << "the card never came on screen: " << result.summary();
    EXPECT_TRUE(result.exited_with(e.status)) << result.summary();
    const std::string message =
        "crtcard: lost the connection to the X server \"" + xvfb.display() + "\"\n";
    EXPECT_EQ(result.standard_error, e.names_the_server ? message : "");
    ASSERT_TRUE(during) << "the program's terminal could not be read";
    EXPECT_NE(pty_run::termios_string(*during), result.termios_before_text)
        << "the menus should have left the terminal in raw mode";
    EXPECT_EQ(result.termios_after_text, result.termios_before_text);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowRunEnds, testing::ValuesIn(endings),
                         [](const testing::TestParamInfo<WindowEnding>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
