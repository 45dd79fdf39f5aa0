#include "platform/raster/fill_patterns.h"

#include <cstddef>

namespace raster {

namespace {

// One pattern per style number, row 0 first; bit 7 is the leftmost pixel of the row.
constexpr std::array<std::array<uint8_t, 8>, last_predefined_style + 1> patterns = {{
    // 0: empty: nothing set, so the area is painted in colour 0
    {{
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
    }},
    // 1: solid
    {{
        0xFF, // 11111111
        0xFF, // 11111111
        0xFF, // 11111111
        0xFF, // 11111111
        0xFF, // 11111111
        0xFF, // 11111111
        0xFF, // 11111111
        0xFF, // 11111111
    }},
    // 2: horizontal lines, one every four rows
    {{
        0xFF, // 11111111
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
        0xFF, // 11111111
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
    }},
    // 3: light slashes: thin lines rising to the right, four pixels apart
    {{
        0x11, // 00010001
        0x22, // 00100010
        0x44, // 01000100
        0x88, // 10001000
        0x11, // 00010001
        0x22, // 00100010
        0x44, // 01000100
        0x88, // 10001000
    }},
    // 4: thick slashes: three pixels wide, eight apart
    {{
        0x07, // 00000111
        0x0E, // 00001110
        0x1C, // 00011100
        0x38, // 00111000
        0x70, // 01110000
        0xE0, // 11100000
        0xC1, // 11000001
        0x83, // 10000011
    }},
    // 5: thick backslashes: the mirror image of the thick slashes
    {{
        0xE0, // 11100000
        0x70, // 01110000
        0x38, // 00111000
        0x1C, // 00011100
        0x0E, // 00001110
        0x07, // 00000111
        0x83, // 10000011
        0xC1, // 11000001
    }},
    // 6: light backslashes: the mirror image of the light slashes
    {{
        0x88, // 10001000
        0x44, // 01000100
        0x22, // 00100010
        0x11, // 00010001
        0x88, // 10001000
        0x44, // 01000100
        0x22, // 00100010
        0x11, // 00010001
    }},
    // 7: light hatch: a square grid of thin lines eight pixels apart
    {{
        0xFF, // 11111111
        0x80, // 10000000
        0x80, // 10000000
        0x80, // 10000000
        0x80, // 10000000
        0x80, // 10000000
        0x80, // 10000000
        0x80, // 10000000
    }},
    // 8: heavy cross-hatch: both light diagonals at once, strokes two pixels thick
    {{
        0x99, // 10011001
        0x66, // 01100110
        0x66, // 01100110
        0x99, // 10011001
        0x99, // 10011001
        0x66, // 01100110
        0x66, // 01100110
        0x99, // 10011001
    }},
    // 9: interleaving lines: short dashes whose rows alternate in phase
    {{
        0xF0, // 11110000
        0x00, // 00000000
        0x0F, // 00001111
        0x00, // 00000000
        0xF0, // 11110000
        0x00, // 00000000
        0x0F, // 00001111
        0x00, // 00000000
    }},
    // 10: widely spaced dots: two dots in each eight by eight cell
    {{
        0x80, // 10000000
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
        0x08, // 00001000
        0x00, // 00000000
        0x00, // 00000000
        0x00, // 00000000
    }},
    // 11: closely spaced dots: eight dots in each cell
    {{
        0x88, // 10001000
        0x00, // 00000000
        0x22, // 00100010
        0x00, // 00000000
        0x88, // 10001000
        0x00, // 00000000
        0x22, // 00100010
        0x00, // 00000000
    }},
}};

} // namespace

std::array<uint8_t, 8> predefined_pattern(int style) {
    if (style < 0 || style > last_predefined_style)
        return patterns[1];
    return patterns[static_cast<std::size_t>(style)];
}

} // namespace raster
