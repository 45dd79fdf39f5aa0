/*
 * Runs programs on a chosen X display and waits for crtcard's window to appear or disappear. Every
 * command gets its environment from window_command, so settings of the developer's own desktop do
 * not leak in. The waits poll xdotool through run_tool until a deadline.
 */
#include "support/card_window.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "support/screenshot.h"

extern char** environ;

namespace test_support {

using namespace std::chrono_literals;

std::string missing_window_tools() {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!process::installed(tool))
            return std::string(tool) + " is not installed (Debian: xvfb, xdotool)";
    return "";
}

process::Options window_command(std::string program, std::vector<std::string> args,
                                const std::string& display) {
    process::Options options = process::command(std::move(program), std::move(args));
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // rfind with position 0 tests only the start of the text. An entry reads NAME=value, and
        // only the part before the first '=' is kept for removal.
        if (text.rfind("SDL_", 0) == 0 || text.rfind("CRTCARD_", 0) == 0)
            options.unset_env.push_back(text.substr(0, text.find('=')));
    }
    // With an empty display the program therefore gets none at all, rather than the one the tests
    // were started from.
    options.unset_env.insert(options.unset_env.end(), {"DISPLAY", "WAYLAND_DISPLAY"});
    options.env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    if (!display.empty())
        options.env.emplace_back("DISPLAY", display);
    options.timeout_ms = 120000;
    return options;
}

std::string run_tool(const std::vector<std::string>& args, const std::string& display) {
    process::Options options = window_command(
        args.front(), std::vector<std::string>(args.begin() + 1, args.end()), display);
    options.timeout_ms = 20000;
    const process::Result result = process::run(options);
    return result.failure.empty() ? result.standard_output : "";
}

namespace {

// The X ids of crtcard's windows on the display, one a line.
std::string card_window_ids(const std::string& display) {
    return run_tool({"xdotool", "search", "--name", "^crtcard - "}, display);
}

} // namespace

std::string wait_for_card_window(const process::Running& run, const std::string& display,
                                 const std::string& frame_log, int frames) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    // A program that has ended opens no more windows, so the wait stops early instead of using up
    // its 30 seconds.
    while (std::chrono::steady_clock::now() < until && !run.ended()) {
        const std::string log = read_file(frame_log);
        // Each newline in the log counts as one frame, so a half-written last line is not counted.
        // The window is looked up only once enough frames are there.
        if (std::count(log.begin(), log.end(), '\n') >= frames) {
            const std::string ids = card_window_ids(display);
            if (!ids.empty())
                return ids.substr(0, ids.find('\n'));
        }
        std::this_thread::sleep_for(20ms);
    }
    return "";
}

bool card_windows_gone(const std::string& display) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        // The search comes before the deadline check, so the windows are looked for at least once
        // and once more after the last sleep.
        if (card_window_ids(display).empty())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace test_support
