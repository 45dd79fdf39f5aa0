// Drawing primitives on a Surface. Every primitive clips to the surface itself: any
// coordinates, radii and angles are safe, and nothing is written outside the surface.
// Colours are device colour numbers, already mapped by the caller.
#pragma once

#include "platform/raster/surface.h"

namespace raster {

// Fills the rectangle with corners (x1, y1) and (x2, y2), both included, in either order.
void fill_rect(Surface& surface, int x1, int y1, int x2, int y2, const FillStyle& fill);

void put_pixel(Surface& surface, int x, int y, uint8_t colour);

// A one-pixel line with both ends included; from a to b it sets the same pixels as from b to a.
void draw_line(Surface& surface, int x1, int y1, int x2, int y2, uint8_t colour);

// The arc of the ellipse with radii rx, ry about (cx, cy) from start_deg to end_deg degrees,
// counter-clockwise with 0 at three o'clock. Angles are parametric: the point at angle a is
// (cx + rx cos a, cy - ry sin a). An end angle below the start angle runs on past 360.
void draw_arc(Surface& surface, int cx, int cy, int start_deg, int end_deg, int rx, int ry,
              uint8_t colour);

// The whole ellipse, its interior filled with the fill style, then outlined in outline_colour.
void fill_ellipse(Surface& surface, int cx, int cy, int rx, int ry, const FillStyle& fill,
                  uint8_t outline_colour);

// Paints with the fill style every pixel not of border colour that (x, y) reaches through
// its left, right, upper and lower neighbours. A seed on the border colour or off the surface
// paints nothing. Iterative, on spans: any surface size is safe.
// Its memory is a bit per pixel and a stack of at most 2 * (width + height) spans.
void flood_fill(Surface& surface, int x, int y, uint8_t border, const FillStyle& fill);

// The same fill with a stack of at most span_limit spans (at least 1), so that tests can make
// a small surface fill its stack as the largest mazes could.
void flood_fill_with_span_limit(Surface& surface, int x, int y, uint8_t border,
                                const FillStyle& fill, size_t span_limit);

// Draws text in the built-in 8 by 8 font, each cell magnified `scale` times, the first cell's
// top-left corner at (x, y). Only glyph pixels are set. A character whose cell is not wholly
// on the surface is left out; the next one still moves on by one cell.
void draw_text(Surface& surface, int x, int y, const char* text, int scale, uint8_t colour);

} // namespace raster
