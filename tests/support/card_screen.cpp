/*
 * Helpers that paint and inspect the screen of the running graphics library, reading pixels back
 * through the graphics fixture. Graphics mode and the card's geometry must be set up first,
 * because paintscreen takes its far corner from maxx and maxy.
 */
#include "support/card_screen.h"

#include "card/geometry.h"
#include "platform/graphics.h"
#include "platform/raster/font8x8.h"
#include "support/graphics_fixture.h"

namespace test_support {

void paintscreen(int16_t colour) {
    // Style 1 is the BGI's solid fill; it and the colour remain set for later drawing.
    setfillstyle(1, colour);
    bar(0, 0, maxx, maxy);
}

::testing::AssertionResult glyphat(int x, int y, char c, int scale, uint8_t ink, uint8_t paper) {
    const uint8_t* rows = raster::glyph(raster::font8x8, static_cast<unsigned char>(c));
    for (int r = 0; r < 8 * scale; ++r) {
        for (int b = 0; b < 8 * scale; ++b) {
            // Each font byte is one row with its leftmost pixel in bit 7. At scale 2, b = 5 falls
            // in font column 2 and so tests bit 5.
            const uint8_t want = (rows[r / scale] >> (7 - b / scale)) & 1 ? ink : paper;
            if (pixels().at(x + b, y + r) != want)
                return ::testing::AssertionFailure()
                       << "'" << c << "' at (" << x << ", " << y << "): pixel (" << x + b << ", "
                       << y + r << ") is " << int(pixels().at(x + b, y + r)) << ", not "
                       << int(want);
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace test_support
