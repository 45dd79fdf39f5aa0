#include "platform/raster/surface.h"

#include <algorithm>

namespace raster {

// A resized surface starts cleared to colour 0, the background of every adapter. Negative
// sizes give an empty surface rather than a huge allocation.
void Surface::resize(int new_width, int new_height) {
    width = std::max(new_width, 0);
    height = std::max(new_height, 0);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

FillStyle solid_fill(uint8_t colour) {
    FillStyle fill;
    fill.pattern.fill(0xFF);
    fill.colour = colour;
    return fill;
}

} // namespace raster
