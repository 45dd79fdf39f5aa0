// An 8-bit colour-index surface and the fill style that areas are painted with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace raster {

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // row-major, width * height colour numbers

    void resize(int new_width, int new_height);
    uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
    uint8_t at(int x, int y) const { return row(y)[x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// An 8 by 8 pattern laid over the screen: byte (y mod 8), bit 7 for (x mod 8) = 0. Set bits
// take the colour, clear bits colour 0. A solid fill is the pattern of all ones.
struct FillStyle {
    std::array<uint8_t, 8> pattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t colour = 0;
};

FillStyle solid_fill(uint8_t colour);

} // namespace raster
