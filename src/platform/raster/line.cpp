#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/raster/primitives.h"
#include "platform/raster/span.h"

namespace raster {

namespace {

// A 128-bit integer for the one product that can exceed 64 bits: the error term of the first
// visible step of a line whose ends lie anywhere in the int range.
__extension__ using wide_int = __int128;

// The steps of a line along its major axis. Step i (0 <= i <= major_length) lies at
// major_start + i on the major axis and at minor_start + minor_sign * floor((2 * minor_length *
// i + major_length) / (2 * major_length)) on the minor one: Bresenham's integer line, the
// exact line rounded to the nearest pixel with halves rounded away from the start.
struct MajorWalk {
    int64_t major_start;
    int64_t minor_start;
    int64_t major_length; // > 0
    int64_t minor_length; // 0..major_length
    int minor_sign;       // +1 or -1
};

// Walks only the steps whose major coordinate lies in major_low..major_high and plots those
// whose minor coordinate lies in minor_low..minor_high. The error term of the first visible
// step is computed directly, so the work is bounded by the surface, not by the line's length.
template <typename Plot>
void walk_visible(const MajorWalk& walk, int64_t major_low, int64_t major_high, int64_t minor_low,
                  int64_t minor_high, Plot plot) {
    const int64_t first = std::max<int64_t>(0, major_low - walk.major_start);
    const int64_t last = std::min<int64_t>(walk.major_length, major_high - walk.major_start);
    if (first > last)
        return;
    const int64_t denominator = 2 * walk.major_length;
    const wide_int numerator =
        static_cast<wide_int>(2 * walk.minor_length) * first + walk.major_length;
    int64_t minor =
        walk.minor_start + walk.minor_sign * static_cast<int64_t>(numerator / denominator);
    int64_t error = static_cast<int64_t>(numerator % denominator);
    for (int64_t step = first; step <= last; ++step) {
        if (minor >= minor_low && minor <= minor_high) {
            plot(walk.major_start + step, minor);
        } else if ((walk.minor_sign > 0 && minor > minor_high) ||
                   (walk.minor_sign < 0 && minor < minor_low)) {
            return; // moving away from the surface: nothing further is visible
        }
        error += 2 * walk.minor_length;
        if (error >= denominator) {
            error -= denominator;
            minor += walk.minor_sign;
        }
    }
}

} // namespace

void draw_line(Surface& surface, int x1, int y1, int x2, int y2, uint8_t colour) {
    if (surface.width <= 0 || surface.height <= 0)
        return;
    if (y1 == y2) {
        write_clipped_run(surface, y1, x1, x2, colour);
        return;
    }
    if (x1 == x2) {
        if (x1 < 0 || x1 >= surface.width)
            return;
        const int top = std::max(std::min(y1, y2), 0);
        const int bottom = std::min(std::max(y1, y2), surface.height - 1);
        for (int y = top; y <= bottom; ++y)
            surface.row(y)[x1] = colour;
        return;
    }
    const int64_t width_steps = static_cast<int64_t>(x2) - x1;
    const int64_t height_steps = static_cast<int64_t>(y2) - y1;
    const int64_t x_length = width_steps < 0 ? -width_steps : width_steps;
    const int64_t y_length = height_steps < 0 ? -height_steps : height_steps;
    // Always walking from the end with the smaller major coordinate makes the pixels depend only
    // on the pair of ends, so a line from a to b is the same as from b to a.
    if (x_length >= y_length) {
        if (x1 > x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const MajorWalk walk{x1, y1, x_length, y_length, y2 > y1 ? 1 : -1};
        walk_visible(walk, 0, surface.width - 1, 0, surface.height - 1,
                     [&](int64_t x, int64_t y) { surface.row(static_cast<int>(y))[x] = colour; });
    } else {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const MajorWalk walk{y1, x1, y_length, x_length, x2 > x1 ? 1 : -1};
        walk_visible(walk, 0, surface.height - 1, 0, surface.width - 1,
                     [&](int64_t y, int64_t x) { surface.row(static_cast<int>(y))[x] = colour; });
    }
}

} // namespace raster
