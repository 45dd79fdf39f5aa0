// Text in the built-in font: glyph pixels, magnification, cell advance and skipped cells.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/raster/font8x8.h"
#include "platform/raster/primitives.h"
#include "support/canvas.h"

namespace {

using test_support::blank;
using test_support::painted;
using test_support::picture;

TEST(Font, DescribesPrintableAsciiInEightByEightCells) {
    EXPECT_EQ(raster::font8x8.width, 8);
    EXPECT_EQ(raster::font8x8.height, 8);
    EXPECT_EQ(raster::font8x8.first_char, 32);
    EXPECT_EQ(raster::font8x8.char_count, 95);
    for (const unsigned char c : {0, 31, 127, 128, 255}) {
        EXPECT_EQ(raster::glyph(raster::font8x8, c), nullptr) << int{c};
    }
    for (int c = 32; c <= 126; ++c) {
        EXPECT_NE(raster::glyph(raster::font8x8, static_cast<unsigned char>(c)), nullptr) << c;
    }
}

TEST(Font, EveryVisibleCharacterIsDistinctAndLeavesTheRightColumnClear) {
    std::set<std::vector<uint8_t>> seen;
    for (int c = 33; c <= 126; ++c) {
        const uint8_t* rows = raster::glyph(raster::font8x8, static_cast<unsigned char>(c));
        std::vector<uint8_t> shape(rows, rows + 8);
        EXPECT_TRUE(seen.insert(shape).second) << static_cast<char>(c);
        EXPECT_NE(shape, std::vector<uint8_t>(8, 0)) << static_cast<char>(c);
        for (const uint8_t row : shape)
            EXPECT_EQ(row & 0x01, 0) << static_cast<char>(c);
        // Only descenders and the underscore reach the bottom row.
        if (std::string("gjpqy,_").find(static_cast<char>(c)) == std::string::npos) {
            EXPECT_EQ(shape[7], 0) << static_cast<char>(c);
        }
    }
    const uint8_t* space = raster::glyph(raster::font8x8, ' ');
    EXPECT_EQ(std::vector<uint8_t>(space, space + 8), std::vector<uint8_t>(8, 0));
}

TEST(DrawText, PaintsTheGlyphOfALetterAtItsCell) {
    raster::Surface surface = blank(10, 10);
    raster::draw_text(surface, 1, 1, "A", 1, 7);
    const std::vector<std::string> expected = {
        "..........", //
        "...77.....", //
        "..7777....", //
        ".77..77...", //
        ".77..77...", //
        ".777777...", //
        ".77..77...", //
        ".77..77...", //
        "..........", //
        "..........", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(DrawText, OnlySetBitsArePainted) {
    raster::Surface surface = blank(8, 8);
    raster::fill_rect(surface, 0, 0, 7, 7, raster::solid_fill(5));
    raster::draw_text(surface, 0, 0, "O", 1, 2);
    raster::Surface alone = blank(8, 8);
    raster::draw_text(alone, 0, 0, "O", 1, 2);
    for (size_t i = 0; i < surface.pixels.size(); ++i) {
        EXPECT_EQ(surface.pixels[i], alone.pixels[i] == 2 ? 2 : 5) << i;
    }
}

TEST(DrawText, EachFontPixelBecomesAScaleByScaleBlock) {
    for (const int scale : {2, 3}) {
        SCOPED_TRACE(scale);
        raster::Surface small = blank(8, 8);
        raster::draw_text(small, 0, 0, "7", 1, 1);
        raster::Surface large = blank(8 * scale + 2, 8 * scale + 1);
        raster::draw_text(large, 2, 1, "7", scale, 1);
        for (int y = 0; y < 8 * scale; ++y) {
            for (int x = 0; x < 8 * scale; ++x) {
                ASSERT_EQ(large.at(x + 2, y + 1), small.at(x / scale, y / scale)) << x << "," << y;
            }
        }
        EXPECT_EQ(painted(large), painted(small) * scale * scale);
    }
}

// Every glyph at several scales, pixel by pixel against the bits of the font table: a row's
// strokes, however many and wherever they end, come out exactly.
TEST(DrawText, EveryGlyphMatchesItsFontBitsAtEveryScale) {
    for (const int scale : {1, 2, 5}) {
        for (int c = 32; c <= 126; ++c) {
            const uint8_t* rows = raster::glyph(raster::font8x8, static_cast<unsigned char>(c));
            const char text[2] = {static_cast<char>(c), '\0'};
            raster::Surface surface = blank(8 * scale + 3, 8 * scale + 2);
            raster::draw_text(surface, 1, 1, text, scale, 9);
            for (int y = 0; y < surface.height; ++y) {
                for (int x = 0; x < surface.width; ++x) {
                    const int column = (x - 1) / scale, row = (y - 1) / scale;
                    const bool inside = x >= 1 && y >= 1 && column < 8 && row < 8;
                    const bool set = inside && (rows[row] & (0x80 >> column)) != 0;
                    ASSERT_EQ(surface.at(x, y), set ? 9 : 0)
                        << "'" << static_cast<char>(c) << "' scale " << scale << " at " << x << ","
                        << y;
                }
            }
        }
    }
}

TEST(DrawText, ScaleBelowOneDrawsAtScaleOne) {
    raster::Surface one = blank(24, 8);
    raster::draw_text(one, 0, 0, "PC3", 1, 1);
    for (const int scale : {0, -4}) {
        raster::Surface surface = blank(24, 8);
        raster::draw_text(surface, 0, 0, "PC3", scale, 1);
        EXPECT_EQ(surface.pixels, one.pixels) << scale;
    }
}

TEST(DrawText, CellsAdvanceEightPixelsAndBlankCharactersStillTakeTheirPlace) {
    // Control characters have no glyph: their cells stay blank but still take their place.
    raster::Surface surface = blank(40, 8);
    raster::draw_text(surface, 0, 0, "V\x01G\tA", 1, 1);
    raster::Surface expected = blank(40, 8);
    raster::draw_text(expected, 0, 0, "V", 1, 1);
    raster::draw_text(expected, 16, 0, "G", 1, 1);
    raster::draw_text(expected, 32, 0, "A", 1, 1);
    EXPECT_EQ(picture(surface), picture(expected));
}

TEST(DrawText, CharactersPartlyOffTheSurfaceAreLeftOut) {
    // "EGA" from x = -4: the E hangs off the left edge and is left out; G and A are whole.
    raster::Surface surface = blank(20, 8);
    raster::draw_text(surface, -4, 0, "EGA", 1, 1);
    raster::Surface expected = blank(20, 8);
    raster::draw_text(expected, 4, 0, "G", 1, 1);
    raster::draw_text(expected, 12, 0, "A", 1, 1);
    EXPECT_EQ(picture(surface), picture(expected));

    // At the right edge the cell must fit whole: at x = 13 the 8-pixel cell ends at 20.
    raster::Surface fits = blank(20, 8);
    raster::draw_text(fits, 12, 0, "8", 1, 1);
    raster::Surface overhangs = blank(20, 8);
    raster::draw_text(overhangs, 13, 0, "8", 1, 1);
    EXPECT_GT(painted(fits), 0);
    EXPECT_EQ(painted(overhangs), 0);

    // A row of cells partly above or below the surface is left out altogether.
    for (const int y : {-1, 1}) {
        raster::Surface surface_row = blank(20, 8);
        raster::draw_text(surface_row, 0, y, "IBM", 1, 1);
        EXPECT_EQ(painted(surface_row), 0) << y;
    }

    // A magnified cell is judged by its magnified size.
    raster::Surface magnified = blank(20, 15);
    raster::draw_text(magnified, 0, 0, "X", 2, 1);
    EXPECT_EQ(painted(magnified), 0);
}

} // namespace
