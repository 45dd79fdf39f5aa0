// Starts the graphics library on the offscreen display in a given mode, as the run does,
// so that tests can draw and read back the pixels.
#pragma once

#include <cstdint>

#include "platform/raster/surface.h"

namespace test_support {

// Resets the library, registers every driver, enters driver/mode through the globals
// graphdriver and graphmode, and sets up the card's geometry. Returns graphresult's code (0 on
// success).
int16_t start_graphics(int16_t driver, int16_t mode);

// The same without the geometry set-up.
int16_t start_graphics_only(int16_t driver, int16_t mode);

const raster::Surface& pixels();

// Leaves graphics mode without saving anything.
void stop_graphics();

} // namespace test_support
