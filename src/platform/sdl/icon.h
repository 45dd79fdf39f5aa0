// The program's icon at the small sizes a desktop shows in its panels and menus (16, 32 and
// 48 pixels), drawn for each size rather than shrunk from the card: the card's dark grey
// ground, its white grid, circle and border, and a band of its colour steps across the
// middle, each line a whole pixel wide and on whole pixels, only the circle's edge blended.
// The window shows it (the largest of them, window_size), and the build writes the desktop
// entry's small icons from it; the larger icons are the card itself.
//
// Pure arithmetic on pixels, without SDL, so that the icon tool and the tests draw the same.
#pragma once

#include <vector>

#include "platform/raster/rgb.h"

namespace sdl::icon {

constexpr int smallest = 16;
constexpr int largest_drawn = 48;
constexpr int window_size = largest_drawn;

// The icon of size by size pixels, row by row from the top, for a size from smallest to
// largest_drawn; empty for any other size.
std::vector<raster::Rgb> draw(int size);

} // namespace sdl::icon
