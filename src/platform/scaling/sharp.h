// The sharp scaler: a mode's picture of colour numbers made into the RGBA pixels of a whole
// screen, by the rule that the window follows with its renderer, written out here in exact
// integer arithmetic so that the page and a picture of a screen (--screen) give the same
// pixels on every machine.
//
// The rule, for a picture placed at `area` (see layout.h) on a screen of `screen` pixels, from
// a mode of W by H pixels:
//
// 1. Nearest neighbour: the mode is enlarged by the whole factors fx = prescale(area).width and
//    fy = prescale(area).height, to a source of SW = W * fx by SH = H * fy pixels in which
//    source pixel (sx, sy) is mode pixel (sx / fx, sy / fy).
// 2. One linear step from the source down to area.width by area.height, across and then down.
//    Across, screen column i of the area (0 <= i < area.width) samples the source at
//        u = (i + 1/2) * SW / area.width - 1/2,
//    the centre of the screen pixel in source pixels, less half a source pixel: exactly
//        n = (2i + 1) * SW - area.width,  d = 2 * area.width,  s0 = n / d,  r = n mod d,
//    with s0 the source pixel on the left of the sample and the weight of the one on its right
//        w = (256 * r + d / 2) / d            (in 256ths, rounded half up),
//    where w = 256 moves on to the next source pixel with weight 0, the right one is
//    s1 = min(s0 + 1, SW - 1), and n below 0 (a source narrower than the area) samples pixel 0.
//    Two source pixels of the same mode pixel take weight 0: only where a mode pixel's edge
//    falls between the two samples does a screen pixel blend, and only that pixel.
//    Down, the same with rows, SH and area.height.
// 3. Each channel blends across first, then down, each step rounded half up:
//        across = (left * (256 - w) + right * w + 128) / 256,
//        down   = (upper * (256 - wy) + lower * wy + 128) / 256.
// 4. Every screen pixel outside the area is black; alpha is always 255.
//
// Where the area is a whole multiple of the mode (the same size included) nothing blends: each
// screen pixel is one mode pixel's colour.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/raster/rgb.h"
#include "platform/scaling/layout.h"

namespace scaling {

// A colour as the 4 bytes R, G, B, A in memory, as a canvas's ImageData holds it.
using Rgba = uint32_t;

constexpr Rgba rgba(uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t r = red;
    const uint32_t g = green;
    const uint32_t b = blue;
    if constexpr (std::endian::native == std::endian::little)
        return 0xFF000000u | b << 16 | g << 8 | r;
    else
        return r << 24 | g << 16 | b << 8 | 0xFFu;
}

// The colour of each colour number as a screen shows a mode of mode_colours colours: number n
// is palette[n mod its size] (black for no palette); on two colours the lit one, number 1, is
// `lit` where given (a monochrome monitor's phosphor).
std::array<Rgba, 256> colour_table(std::span<const raster::Rgb> palette, int mode_colours,
                                   std::optional<raster::Rgb> lit);

// The mode's picture as the scaler reads it: width by height colour numbers, row after row,
// and the colour of each number.
struct Picture {
    const uint8_t* numbers;
    int width;
    int height;
    const Rgba* colours; // 256 entries
};

class SharpScaler {
  public:
    // Places a mode of mode_width by mode_height at area on a screen of screen's size, and
    // works out the sample positions and weights once for every column and row.
    void place(int mode_width, int mode_height, Size screen, Rect area);

    Size screen() const { return screen_; }
    Rect area() const { return area_; }

    // Writes the whole screen, screen().width by screen().height pixels, row after row.
    void scale(const Picture& picture, Rgba* out);

    // Writes a part of the area alone (a rectangle in the area's own coordinates, inside it),
    // part.width by part.height pixels, row after row: the pixels that scale writes there, for
    // a screen that holds the rest already.
    void scale_part(const Picture& picture, Rect part, Rgba* out);

    // The part of the area whose pixels the mode's pixels in `changed` reach, in the area's own
    // coordinates (empty when none): where the screen changes when those change.
    Rect reached(Rect changed) const;

  private:
    // Where one screen column (or row) of the area samples the mode.
    struct Sample {
        int first;      // the mode pixel of the sample's left (upper) source pixel
        int second;     // that of its right (lower) one
        uint16_t right; // the second's weight, 0 to 255 (out of 256)
    };

    static std::vector<Sample> samples(int area_length, int mode_length, int factor);
    // The pixels of part, a rectangle in the area's own coordinates, from out on, with stride
    // pixels from one row to the next.
    void write_part(const Picture& picture, Rect part, Rgba* out, size_t stride);
    // Mode row y blended across, for the area's columns from first on, count of them.
    void blend_across(const Picture& picture, int y, int first, int count, Rgba* row) const;

    Size screen_{0, 0};
    Rect area_{0, 0, 0, 0};
    std::vector<Sample> columns_;
    std::vector<Sample> rows_;
    std::vector<Rgba> upper_; // the mode row blended across, for the row above the sample
    std::vector<Rgba> lower_; // and below it
};

// The two colours mixed with weight (0 to 256) on the second, each channel rounded half up.
Rgba blend(Rgba first, Rgba second, unsigned weight);

} // namespace scaling
