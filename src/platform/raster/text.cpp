#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/raster/font8x8.h"
#include "platform/raster/primitives.h"
#include "platform/raster/span.h"

namespace raster {

const uint8_t* glyph(const Font& font, unsigned char c) {
    if (c < font.first_char || c >= font.first_char + font.char_count)
        return nullptr;
    return font.glyphs[c - font.first_char];
}

namespace {

// Paints the set bits of one glyph as scale by scale blocks. The caller has checked that the
// whole cell lies on the surface, so no pixel needs its own check. Each glyph row is read as
// its runs of set bits, so a stroke is one store per line rather than one per pixel.
void paint_glyph(Surface& surface, int x, int y, const uint8_t* rows, int scale, uint8_t colour) {
    const uint64_t colours = repeated(colour);
    for (int row = 0; row < font8x8.height; ++row) {
        struct Run {
            int left;
            std::size_t count;
        };
        Run runs[4]; // an 8-bit row holds at most four runs
        int run_count = 0;
        // Bits from the left: the next run starts at the first set bit and ends before the
        // first clear one after it.
        for (unsigned bits = rows[row]; bits != 0;) {
            const int start = std::countl_zero(static_cast<uint8_t>(bits));
            const int length = std::countl_one(static_cast<uint8_t>(bits << start));
            runs[run_count++] = {x + start * scale, static_cast<std::size_t>(length * scale)};
            bits &= 0xFFu >> (start + length);
        }
        for (int line = 0; line < scale; ++line) {
            uint8_t* const pixels = surface.row(y + row * scale + line);
            for (int i = 0; i < run_count; ++i)
                store_run(pixels + runs[i].left, runs[i].count, colours);
        }
    }
}

} // namespace

void draw_text(Surface& surface, int x, int y, const char* text, int scale, uint8_t colour) {
    if (text == nullptr)
        return;
    scale = std::max(scale, 1);
    const int64_t cell = int64_t{font8x8.width} * scale;
    const int64_t cell_height = int64_t{font8x8.height} * scale;
    if (y < 0 || y + cell_height > surface.height)
        return; // every cell is off the surface
    int64_t left = x;
    for (const char* c = text; *c != '\0'; ++c, left += cell) {
        // Cells only move right, so once one starts past the right edge none can follow.
        if (left >= surface.width)
            break;
        if (left < 0 || left + cell > surface.width)
            continue;
        const uint8_t* rows = glyph(font8x8, static_cast<unsigned char>(*c));
        if (rows != nullptr) {
            paint_glyph(surface, static_cast<int>(left), y, rows, scale, colour);
        }
    }
}

} // namespace raster
