// The window that shows the graphics screen: opened (black) when graphics mode starts, showing
// the screen from the program's first wait on, updated only when the picture changed,
// destroyed when graphics mode ends.
#pragma once

#include <optional>
#include <string>

#include "platform/raster/devices.h"
#include "platform/raster/surface.h"
#include "platform/sdl/module_interface.h"
#include "platform/scaling/layout.h"

namespace sdl::window {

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

// Alt+Enter: between a window and the desktop's full screen (letter-boxed, no cursor). Not at
// the display's own resolution, which has no window to go back to.
void toggle_fullscreen();

} // namespace sdl::window
