// The graphics library's screen as the back ends and the tests see it: the surface of
// colour numbers and the device mode it shows. Never included by the program.
#pragma once

#include "platform/raster/devices.h"
#include "platform/raster/surface.h"

namespace screen {

// True between a successful initgraph and restorecrtmode.
bool active();
const raster::Surface& surface();
raster::Surface& surface_for_drawing();
// Counts the calls that may have changed the surface (drawing calls and surface_for_drawing),
// so that a display can tell without reading the surface that it has not changed.
uint64_t drawing_calls();
const raster::DeviceMode& mode();
int16_t driver();
int16_t mode_number();

// Forgets every registration and leaves graphics mode without showing or saving anything:
// a clean library for the next test.
void reset_for_tests();

} // namespace screen
