// The window that shows the graphics screen: opened (black) when graphics mode starts, showing
// the screen from the program's first wait on, updated only when the picture changed,
// destroyed when graphics mode ends.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/raster/devices.h"
#include "platform/raster/surface.h"
#include "platform/sdl/module_interface.h"
#include "platform/sdl/scaling.h"

namespace sdl::window {

// Called, and not to return, when the connection to the window system is lost: the server
// went away or dropped the window. On X11; other video drivers end the run their own way.
void when_lost(void (*lost)(const char* cause));

// The size in physical pixels of the display that open would show a window with this display
// number on; nullopt when no window can be shown. SDL's video stays started for the window.
std::optional<scaling::Size> desktop_size(int display_index);

// False when no window can be shown (no display, or SDL cannot start its video); failure()
// then says why.
bool open(const raster::DeviceMode& mode, const sdl_module::WindowSettings& settings);
const std::string& failure();
void close();

// Shows the surface when it differs from the picture on screen, uploading only the rows that
// changed. True when the picture changed.
bool show(const raster::Surface& surface);

// Draws the picture on screen again, for a window that was exposed, resized or made full
// screen. Cheap: nothing is uploaded unless the scale changed.
void redraw();

// On X11, waits up to timeout (0: only looks) for the X server to send events, without
// reading them: true when SDL has events to pump. nullopt on other video drivers, which
// have to use SDL's own wait.
std::optional<bool> wait_for_window_events(std::chrono::microseconds timeout);

// Alt+Enter: between a window and the desktop's full screen (letter-boxed, no cursor). Not at
// the display's own resolution, which has no window to go back to.
void toggle_fullscreen();

} // namespace sdl::window
