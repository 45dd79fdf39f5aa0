// The built-in 8 by 8 font: printable ASCII, one glyph of eight row bytes per character,
// bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

namespace raster {

struct Font {
    int width;
    int height;
    int first_char;
    int char_count;
    const uint8_t (*glyphs)[8];
};

extern const Font font8x8;

// The glyph rows of character c, or nullptr when the font has no glyph for it.
const uint8_t* glyph(const Font& font, unsigned char c);

} // namespace raster
