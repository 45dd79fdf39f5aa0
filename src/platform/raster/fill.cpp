#include <algorithm>
#include <cstring>

#include "platform/raster/primitives.h"
#include "platform/raster/span.h"

namespace raster {

void write_span(Surface& surface, int y, int x_left, int x_right, const FillStyle& fill) {
    uint8_t* row = surface.row(y);
    const size_t count = static_cast<size_t>(x_right - x_left) + 1;
    const uint8_t bits = fill.pattern[static_cast<size_t>(y & 7)];
    // Whole rows of one colour are the common case (solid bars, the empty style that clears
    // to colour 0), and memset is the fastest way to write them.
    if (bits == 0xFF) {
        store_run(row + x_left, count, repeated(fill.colour));
        return;
    }
    if (bits == 0x00) {
        store_run(row + x_left, count, 0);
        return;
    }
    // A patterned row repeats every 8 pixels from absolute x = 0, so expand the byte once into
    // the eight colours that start at x_left and repeat them to a wider block: a copy of the
    // block that starts k pixels into the span starts k % 8 cells into it. The span is then a
    // few fixed-size copies, the last one overlapping the one before, with no call.
    constexpr size_t period = 8;
    constexpr size_t block = 32;
    uint8_t cells[block + period];
    for (size_t k = 0; k < period; ++k) {
        cells[k] =
            (bits & (0x80 >> ((static_cast<size_t>(x_left) + k) & 7))) != 0 ? fill.colour : 0;
    }
    for (size_t k = period; k < sizeof cells; k += period)
        std::memcpy(cells + k, cells, period);
    uint8_t* const out = row + x_left;
    const auto copy_at = [&](size_t at, auto size) {
        std::memcpy(out + at, cells + at % period, size);
    };
    if (count >= block) {
        for (size_t at = 0; at + block < count; at += block)
            copy_at(at, block);
        copy_at(count - block, block);
    } else if (count >= 16) {
        copy_at(0, size_t{16});
        copy_at(count - 16, size_t{16});
    } else if (count >= period) {
        copy_at(0, period);
        copy_at(count - period, period);
    } else {
        for (size_t at = 0; at < count; ++at)
            out[at] = cells[at];
    }
}

void write_clipped_run(Surface& surface, int64_t y, int64_t x_left, int64_t x_right,
                       uint8_t colour) {
    if (y < 0 || y >= surface.height)
        return;
    if (x_left > x_right)
        std::swap(x_left, x_right);
    x_left = std::max<int64_t>(x_left, 0);
    x_right = std::min<int64_t>(x_right, surface.width - 1);
    if (x_left > x_right)
        return;
    std::memset(surface.row(static_cast<int>(y)) + x_left, colour,
                static_cast<size_t>(x_right - x_left) + 1);
}

// The colour of a fill whose every row is one colour (solid, or the empty style), or -1.
int uniform_colour(const FillStyle& fill) {
    // All eight rows at once: every rectangle that waits asks this.
    uint64_t rows;
    std::memcpy(&rows, fill.pattern.data(), sizeof rows);
    return rows == ~uint64_t{0} ? fill.colour : (rows == 0 ? 0 : -1);
}

void write_rect(Surface& surface, int left, int top, int right, int bottom, const FillStyle& fill,
                int uniform) {
    if (uniform < 0) {
        for (int y = top; y <= bottom; ++y)
            write_span(surface, y, left, right, fill);
        return;
    }
    const size_t count = static_cast<size_t>(right - left) + 1;
    const size_t stride = static_cast<size_t>(surface.width);
    if (count == stride) {
        // Whole rows lie end to end: one call of memset streams them out far faster than a
        // call per row (the background, the black strips).
        std::memset(surface.row(top), uniform, stride * static_cast<size_t>(bottom - top + 1));
        return;
    }
    uint8_t* out = surface.row(top) + left;
    uint8_t* const end = surface.row(bottom) + left + stride;
    const uint64_t colours = repeated(static_cast<uint8_t>(uniform));
    if (count <= short_run_limit) {
        for (; out != end; out += stride)
            store_short_run(out, count, colours);
        return;
    }
    for (; out != end; out += stride)
        store_run(out, count, colours);
}

// The rectangle is clipped once here, so the row loops touch only pixels that exist.
void fill_rect(Surface& surface, int x1, int y1, int x2, int y2, const FillStyle& fill) {
    const ClippedBox box = clip_box(surface, x1, y1, x2, y2);
    if (!box.empty())
        write_rect(surface, box.left, box.top, box.right, box.bottom, fill, uniform_colour(fill));
}

void put_pixel(Surface& surface, int x, int y, uint8_t colour) {
    if (surface.contains(x, y))
        surface.row(y)[x] = colour;
}

} // namespace raster
