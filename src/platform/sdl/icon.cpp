#include "platform/sdl/icon.h"

#include <cstdint>
#include <span>

#include "platform/raster/palettes.h"

namespace sdl::icon {

namespace {

// The card's colours by their standard numbers.
constexpr int dark_grey = 8;
constexpr int white = 15;
// The colour steps of the band, left to right, as the card's upper steps run after its white.
constexpr int band_colours[] = {14, 13, 12, 11, 10, 9};
constexpr int band_count = static_cast<int>(std::size(band_colours));

// The circle's outer radius as a fraction of the icon's side, and its ring's thickness in
// pixels, (side + 16) / 20: a pixel and a half at 16, three at 48, so that the smallest ring
// still reads as a line.
constexpr int radius_num = 2, radius_den = 5;
constexpr int ring_extra = 16, ring_den = 20;

// Each pixel's share of the circle's ring is counted on a grid of samples x samples points.
constexpr int samples = 8;

// The grid has an odd number of cells across, so that its lines lie evenly about the middle
// (the side less one is odd) and the band fills the middle row of cells: 3 cells at 16
// pixels, 5 at 32, 7 at 48.
int cells(int size) {
    return (size / 16) * 2 + 1;
}

// The column (and row) of grid line i of cells + 1, from the border's 0 to size - 1.
int grid_line(int size, int i) {
    const int span = size - 1;
    const int n = cells(size);
    return (2 * i * span + n) / (2 * n);
}

bool on_grid(int size, int at) {
    for (int i = 0; i <= cells(size); ++i)
        if (grid_line(size, i) == at)
            return true;
    return false;
}

// How many of a pixel's samples fall on the ring: between the inner and outer circles round
// the icon's middle. Lengths are counted in 1 / (2 * samples) of a pixel, so that every sample
// and the middle fall on whole units.
int ring_samples(int size, int x, int y) {
    // The radii are counted in 1 / (radius_den * ring_den) of a unit, to stay whole.
    const int64_t middle = int64_t{samples} * size;
    const int64_t unit = 2 * samples;
    const int64_t outer = unit * size * radius_num * ring_den;
    const int64_t inner = outer - unit * (size + ring_extra) * radius_den;
    const int64_t scale = int64_t{radius_den} * ring_den;
    int count = 0;
    for (int j = 0; j < samples; ++j) {
        for (int i = 0; i < samples; ++i) {
            const int64_t dx = 2 * (int64_t{samples} * x + i) + 1 - middle;
            const int64_t dy = 2 * (int64_t{samples} * y + j) + 1 - middle;
            const int64_t distance = (dx * dx + dy * dy) * scale * scale;
            count += distance >= inner * inner && distance < outer * outer ? 1 : 0;
        }
    }
    return count;
}

raster::Rgb blend(raster::Rgb under, raster::Rgb over, int share, int whole) {
    const auto mix = [&](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>((a * (whole - share) + b * share + whole / 2) / whole);
    };
    return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b)};
}

} // namespace

std::vector<raster::Rgb> draw(int size) {
    if (size < smallest || size > largest_drawn)
        return {};
    const std::span<const raster::Rgb> colours = raster::palettes::standard16();
    const int middle_cell = cells(size) / 2;
    const int band_top = grid_line(size, middle_cell) + 1;
    const int band_bottom = grid_line(size, middle_cell + 1); // the first row below it
    const int border = size >= 48 ? 2 : 1;
    std::vector<raster::Rgb> pixels(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            raster::Rgb colour =
                on_grid(size, x) || on_grid(size, y) ? colours[white] : colours[dark_grey];
            colour = blend(colour, colours[white], ring_samples(size, x, y), samples * samples);
            if (y >= band_top && y < band_bottom && x >= border && x < size - border) {
                const int step = (x - border) * band_count / (size - 2 * border);
                colour = colours[band_colours[step]];
            }
            if (x < border || y < border || x >= size - border || y >= size - border)
                colour = colours[white];
            pixels[static_cast<size_t>(y) * size + x] = colour;
        }
    }
    return pixels;
}

} // namespace sdl::icon
