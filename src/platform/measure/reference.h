// The reference card that a capture is measured against: the card's screen in mode pixels and
// the places of its parts. The start-up draws it (startup/reference_card.h) and hands it to the
// measurement module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/raster/rgb.h"

namespace measure {

// A rectangle of mode pixels, both corners included.
struct PixelBox {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};

struct GratingField {
    PixelBox box; // where the stripes are, labels left out
    int cycles;   // the cycle number n, 2 to 5
};

struct Reference {
    std::string driver_name; // "VGA"
    std::string mode_name;   // "VGAHI", or "VGA 1920x1080"
    int width = 0;
    int height = 0;
    bool custom_size = false;
    std::vector<uint8_t> index;         // colour numbers, row-major
    std::vector<raster::Rgb> colour;    // the palette
    std::vector<float> luminance;       // Rec. 709 weights on the palette's values, row-major
    PixelBox clock;                     // the clock's block: its digits differ from run to run
    PixelBox name;                      // the adapter's name: cards of one picture differ in it
    std::vector<int> grid_x;            // the columns of the vertical grid lines on the screen
    std::vector<int> grid_y;            // the rows of the horizontal ones
    std::vector<GratingField> gratings; // the seven fields of the grating strip, from the left
    std::vector<PixelBox> solid_areas;  // colour bars and colour steps, one colour each
    int centre_x = 0, centre_y = 0;     // the circle's centre and radii
    int radius_x = 0, radius_y = 0;

    uint8_t at(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
    float light(int x, int y) const { return luminance[static_cast<size_t>(y) * width + x]; }
    const raster::Rgb& rgb(int x, int y) const { return colour[at(x, y)]; }
};

inline float rec709_luminance(float r, float g, float b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

} // namespace measure
