// The one writer of horizontal runs that every area fill goes through: rectangles, ellipse
// interiors, flood fill and solid horizontal lines. Internal to the raster module.
#pragma once

#include <cstdint>

#include "platform/raster/surface.h"

namespace raster {

// Paints x_left..x_right (both included) of row y with the fill style, its pattern laid at
// the absolute screen phase. The caller has already clipped: 0 <= y < height and
// 0 <= x_left <= x_right < width.
void write_span(Surface& surface, int y, int x_left, int x_right, const FillStyle& fill);

// Paints x_left..x_right of row y in one colour, clipping the run to the surface first. Any
// int64 values are safe; a run wholly off the surface paints nothing.
void write_clipped_run(Surface& surface, int64_t y, int64_t x_left, int64_t x_right,
                       uint8_t colour);

} // namespace raster
