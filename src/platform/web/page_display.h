// The page's display: graphics mode shows on the canvas, whose backing store is exactly the
// device pixels of its area. The card is drawn once; the sharp scaler (platform/scaling)
// makes it into the canvas's pixels, again whole after the canvas changed size, and after a
// change of the picture (the clock's second) only where it changed.
#pragma once

#include <optional>

#include "platform/raster/devices.h"
#include "platform/raster/rgb.h"
#include "platform/scaling/layout.h"

namespace web::page_display {

struct Settings {
    scaling::Showing showing;       // --aspect, and --native
    std::optional<raster::Rgb> lit; // --mono: a two-colour mode's lit colour
};

void use(const Settings& settings);

// The display's calls (platform/backend.h), for the page's back end.
bool open(const raster::DeviceMode& mode);
void present();
void close();

// The canvas's size in device pixels, as the page measured it: the picture is scaled to it
// again at once when graphics mode is on. Until the first size comes, nothing is shown.
void set_screen(scaling::Size screen);
scaling::Size screen();

} // namespace web::page_display
