// crtcard's window on a test's own X server: the tools that drive it and the wait until the
// card is on screen.
#pragma once

#include <string>
#include <vector>

#include "support/child_process.h"

namespace test_support {

// Why the window tests cannot run here (a tool they need is missing), or "" when they can.
std::string missing_window_tools();

// Runs a tool (xdotool and the like) on the display to its end and returns what it printed,
// through a file in folder; "" when it did not start or did not end within 20 seconds.
std::string run_tool(const std::vector<std::string>& args, const std::string& display,
                     const std::string& folder);

// Waits until crtcard, started with CRTCARD_FRAME_LOG naming frame_log, has shown this many
// pictures (1: the whole card; 2: the clock's first reading after the melody) and its window
// is on the display. The window's X id, or "" when the process ended or 30 seconds passed.
std::string wait_for_card_window(ChildProcess& child, const std::string& display,
                                 const std::string& frame_log, const std::string& folder,
                                 int frames = 1);

// After crtcard ended: whether its windows are gone from the display within 5 seconds. A
// process that exits without closing its window leaves it to the X server, which takes it
// down once it sees the connection closed: on a busy machine, a moment later.
bool card_windows_gone(const std::string& display, const std::string& folder);

} // namespace test_support
