// The writers of horizontal runs and of clipped rectangles that every area fill goes through:
// rectangles, waiting rectangles, ellipse interiors, flood fill and solid horizontal lines.
// Internal to the raster module.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Writes count (1 to short_run_limit) bytes of one colour, repeated in each byte of colours,
// with two overlapping stores of a fixed size, so that a narrow run (a grating's stripe, a
// ramp bar, a vertical line) costs a few instructions rather than a call of memset.
constexpr std::size_t short_run_limit = 16;
inline void store_short_run(uint8_t* out, std::size_t count, uint64_t colours) {
    if (count >= 8) {
        std::memcpy(out, &colours, 8);
        std::memcpy(out + count - 8, &colours, 8);
    } else if (count >= 4) {
        const auto four = static_cast<uint32_t>(colours);
        std::memcpy(out, &four, 4);
        std::memcpy(out + count - 4, &four, 4);
    } else if (count >= 2) {
        const auto two = static_cast<uint16_t>(colours);
        std::memcpy(out, &two, 2);
        std::memcpy(out + count - 2, &two, 2);
    } else {
        *out = static_cast<uint8_t>(colours);
    }
}

// Writes count bytes of one colour, repeated in each byte of colours: short runs with
// store_short_run, runs up to a few hundred bytes sixteen at a time (the last block
// overlapping the one before) without a call, longer ones with memset.
inline void store_run(uint8_t* out, std::size_t count, uint64_t colours) {
    if (count <= short_run_limit) {
        store_short_run(out, count, colours);
    } else if (count <= 256) {
        const uint64_t block[2] = {colours, colours};
        for (std::size_t at = 0; at + 16 < count; at += 16)
            std::memcpy(out + at, block, 16);
        std::memcpy(out + count - 16, block, 16);
    } else {
        std::memset(out, static_cast<uint8_t>(colours), count);
    }
}

// Copies count bytes of a row, the copying twin of store_run: short runs (a narrow bar, a
// pixel) with two overlapping loads and stores, runs up to a few hundred bytes sixteen at a
// time, longer ones with memcpy.
inline void copy_run(uint8_t* out, const uint8_t* in, std::size_t count) {
    if (count > 256) {
        std::memcpy(out, in, count);
    } else if (count > short_run_limit) {
        struct Block {
            uint8_t bytes[16];
        };
        Block block;
        for (std::size_t at = 0; at + 16 < count; at += 16) {
            std::memcpy(&block, in + at, 16);
            std::memcpy(out + at, &block, 16);
        }
        std::memcpy(&block, in + count - 16, 16);
        std::memcpy(out + count - 16, &block, 16);
    } else if (count >= 8) {
        uint64_t first, last;
        std::memcpy(&first, in, 8);
        std::memcpy(&last, in + count - 8, 8);
        std::memcpy(out, &first, 8);
        std::memcpy(out + count - 8, &last, 8);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = in[i];
    }
}

// Repeats, for count bytes from out, the bytes distance before them, as one forward copy: a
// string move copies byte after byte in order, so a source that overlaps the destination
// repeats itself. The card's colour steps (at 1024x768) measured faster this way than as one
// copy per row (bench/raster_bench.cpp, repeat_rows against copy_rows).
inline void repeat_rows(uint8_t* out, std::size_t distance, std::size_t count) {
#if defined(__x86_64__)
    const uint8_t* in = out - distance;
    asm volatile("rep movsb" : "+D"(out), "+S"(in), "+c"(count) : : "memory");
#else
    for (std::size_t at = 0; at < count; at += distance)
        std::memcpy(out + at, out + at - distance, std::min(distance, count - at));
#endif
}

// colour in every byte of a 64-bit word.
inline uint64_t repeated(uint8_t colour) {
    return uint64_t{0x0101010101010101} * colour;
}

// The colour of a fill whose every row is one colour (solid, or the empty style), or -1.
int uniform_colour(const FillStyle& fill);

// The box between two corners given in either order, clipped to the surface; empty (left
// beyond right or top beyond bottom) where none of it is on the surface.
struct ClippedBox {
    int left, top, right, bottom;
    bool empty() const { return left > right || top > bottom; }
};
inline ClippedBox clip_box(const Surface& surface, int x1, int y1, int x2, int y2) {
    return {std::max(std::min(x1, x2), 0), std::max(std::min(y1, y2), 0),
            std::min(std::max(x1, x2), surface.width - 1),
            std::min(std::max(y1, y2), surface.height - 1)};
}

// Fills left..right by top..bottom (both included) with the fill style; uniform is
// uniform_colour(fill). The caller has already clipped the rectangle to the surface.
void write_rect(Surface& surface, int left, int top, int right, int bottom, const FillStyle& fill,
                int uniform);

} // namespace raster
