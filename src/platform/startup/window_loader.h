// The window module, loaded only when it is needed. Without --png the screen is shown in a
// window. The window module, and with it SDL, is loaded only when graphics mode starts, so
// that a run that never leaves text mode (a menu ended with ESC, a bad name) starts as fast
// as a headless one. When the module or a display is missing, graphics start-up finds no
// hardware, as with no back end at all.
#pragma once

#include <string>

#include "platform/command_line/window_settings.h"

namespace startup::window_loader {

// How a run ends from the window, whatever the program is doing: Ctrl-C in it, and a window
// system that went away. Neither returns. Set before the module is loaded.
struct Endings {
    void (*interrupt)();
    void (*window_lost)(const char* cause);
};
void set_endings(const Endings& endings);

// Makes the terminal with the window the run's back end: graphics start-up loads the module
// with these settings and opens the window through it.
void use_window(const command_line::WindowSettings& settings);

// The size in physical pixels of the display the settings name, from the module loaded now
// with these settings; false when no window can be shown there.
bool desktop_size(const command_line::WindowSettings& settings, int& width, int& height);

// Why graphics start-up found no window to show, in one line: no display named, the module
// not loaded (with the loader's message), or the window system's own words; empty while no
// window failed to open.
const std::string& failure();

// Silences the speaker of a loaded module. Async-signal-safe, for the signal handlers.
void silence();

} // namespace startup::window_loader
