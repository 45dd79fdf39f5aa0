/*
 * Watches crtcard's window from outside, by running xdotool as a child process on the test's
 * display and reading what it printed. Waiting for the card combines two signs, the lines in the
 * frame log and a window found by title. Both waits poll every 20 ms up to a deadline on the
 * steady clock, which changes to the system time do not move.
 */
#include "support/card_window.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/screenshot.h"

namespace test_support {

using namespace std::chrono_literals;

std::string missing_window_tools() {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!installed(tool))
            return std::string(tool) + " is not installed (Debian: xvfb, xdotool)";
    return "";
}

std::string run_tool(const std::vector<std::string>& args, const std::string& display,
                     const std::string& folder) {
    std::vector<std::string> environment = window_test_environment();
    // The environment arrives stripped of DISPLAY, so this entry is the only one.
    environment.push_back("DISPLAY=" + display);
    // Each call overwrites the same file, so calls that share a folder must not overlap.
    const std::string output = folder + "/tool.out";
    ChildProcess tool(args, environment, output);
    // On a timeout the destructor of tool kills the process.
    if (!tool.started() || !tool.wait(20s))
        return "";
    return read_file(output);
}

namespace {

// The X ids of crtcard's windows on the display, one a line.
std::string card_window_ids(const std::string& display, const std::string& folder) {
    return run_tool({"xdotool", "search", "--name", "^crtcard - "}, display, folder);
}

} // namespace

std::string wait_for_card_window(ChildProcess& child, const std::string& display,
                                 const std::string& frame_log, const std::string& folder,
                                 int frames) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    // A zero timeout makes wait() a single look, so a crtcard that exits early ends the loop at
    // once.
    while (std::chrono::steady_clock::now() < until && !child.wait(0ms)) {
        const std::string log = read_file(frame_log);
        // Counting newlines leaves out a line still being written. The log is read first, so
        // xdotool is started only once enough pictures have been shown.
        if (std::count(log.begin(), log.end(), '\n') >= frames) {
            const std::string ids = card_window_ids(display, folder);
            if (!ids.empty())
                return ids.substr(0, ids.find('\n'));
        }
        std::this_thread::sleep_for(20ms);
    }
    return "";
}

bool card_windows_gone(const std::string& display, const std::string& folder) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        if (card_window_ids(display, folder).empty())
            return true;
        // The deadline is tested after the search, so the windows are looked for at least once,
        // however slow the tool is.
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace test_support
