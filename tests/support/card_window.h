// crtcard's window on a test's own X server: the runs of the binary and of the tools that drive
// it, and the wait until the card is on screen.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace test_support {

// Why the window tests cannot run here (a tool they need is missing), or "" when they can.
std::string missing_window_tools();

// A run of a window test, without a terminal: this process's environment without any display,
// audio, crtcard or sanitizer settings of its own, and with DISPLAY naming display (none when
// display is empty). SDL and the libraries under it (Xlib, D-Bus) keep a few allocations until
// the process ends, which the leak checker of a sanitized build would report as the run's
// failure, so it is off in these runs; the headless runs of the other tests keep it. Ended
// after two minutes.
process::Options window_command(std::string program, std::vector<std::string> args,
                                const std::string& display = "");

// Runs a tool (xdotool and the like) on the display to its end and returns what it printed
// on standard output; "" when it did not start or did not end within 20 seconds.
std::string run_tool(const std::vector<std::string>& args, const std::string& display);

// Waits until crtcard, started with CRTCARD_FRAME_LOG naming frame_log, has shown this many
// pictures (1: the whole card; 2: the clock's first reading after the melody) and its window
// is on the display. The window's X id, or "" when the process ended or 30 seconds passed.
std::string wait_for_card_window(const process::Running& run, const std::string& display,
                                 const std::string& frame_log, int frames = 1);

// After crtcard ended: whether its windows are gone from the display within 5 seconds. A
// process that exits without closing its window leaves it to the X server, which takes it
// down once it sees the connection closed: on a busy machine, a moment later.
bool card_windows_gone(const std::string& display);

} // namespace test_support
