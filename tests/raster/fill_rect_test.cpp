// Rectangles: corner order, clipping, and patterns laid at the screen's own phase.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/raster/primitives.h"
#include "support/canvas.h"

namespace {

using test_support::blank;
using test_support::picture;

// Paints rectangles and single pixels on small surfaces and compares every pixel with the expected
// result. Expectations come as a box, a written picture or a second surface painted another way.
// Since the whole surface is compared, paint outside the shape fails a test just as a gap inside
// it does. Later fills often go over an earlier one, which shows whether clear pattern bits really
// write colour 0 or merely leave the old pixel.
struct RectCase {
    const char* name;
    int x1, y1, x2, y2;
    // The painted box as it should come out, or left > right for nothing painted.
    int left, top, right, bottom;
};

TEST(FillRect, PaintsExactlyTheClippedBoxWhateverTheCornerOrder) {
    // Corners are inclusive and may come in any order. The width from INT_MIN to INT_MAX would
    // overflow an int if it were taken before clipping, which the case from far away covers.
    const RectCase cases[] = {
        {"top-left then bottom-right", 2, 3, 5, 7, 2, 3, 5, 7},
        {"bottom-right then top-left", 5, 7, 2, 3, 2, 3, 5, 7},
        {"top-right then bottom-left", 5, 3, 2, 7, 2, 3, 5, 7},
        {"one pixel", 4, 4, 4, 4, 4, 4, 4, 4},
        {"one row", 0, 9, 9, 9, 0, 9, 9, 9},
        {"clipped at the top left", -5, -5, 2, 2, 0, 0, 2, 2},
        {"clipped at the bottom right", 7, 8, 100, 100, 7, 8, 9, 9},
        {"covering the surface from far away", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 9, 9},
        {"wholly above and left", -10, -10, -1, -1, 1, 0, 0, 0},
        {"wholly to the right", 10, 0, 20, 5, 1, 0, 0, 0},
        {"wholly below", 0, 10, 9, INT_MAX, 1, 0, 0, 0},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        raster::Surface surface = blank(10, 10);
        raster::fill_rect(surface, c.x1, c.y1, c.x2, c.y2, raster::solid_fill(6));
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // The empty cases have left 1 and right 0, so no x satisfies both bounds and the
                // whole surface must stay 0.
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                ASSERT_EQ(surface.at(x, y), inside ? 6 : 0) << "at " << x << "," << y;
            }
        }
    }
}

TEST(FillRect, PatternFollowsTheScreenNotTheRectangle) {
    raster::Surface surface = blank(16, 8);
    raster::FillStyle slashes;
    slashes.pattern = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    slashes.colour = 1;
    raster::fill_rect(surface, 3, 1, 12, 6, slashes);
    const std::vector<std::string> expected = {
        "................", //
        "......1...1.....", //
        ".....1...1......", //
        "....1...1...1...", //
        "...1...1...1....", //
        "......1...1.....", //
        ".....1...1......", //
        "................", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(FillRect, AdjacentRectanglesJoinSeamlesslyLikeOneRectangle) {
    raster::FillStyle dots;
    // The rows differ from one another, so a piece laid at the wrong phase would not match the
    // single rectangle.
    dots.pattern = {0x88, 0x00, 0x22, 0x00, 0x81, 0x18, 0x42, 0x24};
    dots.colour = 5;
    raster::Surface whole = blank(16, 16);
    raster::fill_rect(whole, 1, 2, 14, 13, dots);
    raster::Surface pieces = blank(16, 16);
    // The first two pieces share rows 2 to 7 and meet between columns 6 and 7, which is not a
    // multiple of the pattern's 8. The third takes rows 8 to 13 with its corners reversed. They
    // cover the whole rectangle without overlapping.
    raster::fill_rect(pieces, 1, 2, 6, 7, dots);
    raster::fill_rect(pieces, 7, 2, 14, 7, dots);
    raster::fill_rect(pieces, 14, 13, 1, 8, dots);
    EXPECT_EQ(picture(pieces), picture(whole));
}

TEST(FillRect, ClearPatternBitsPaintColourZeroOverWhatWasThere) {
    raster::Surface surface = blank(8, 2);
    raster::fill_rect(surface, 0, 0, 7, 1, raster::solid_fill(7));
    raster::FillStyle stripes;
    stripes.pattern = {0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F};
    stripes.colour = 3;
    // Painting starts at column 2 but the pattern counts from column 0. In row 0, 0xF0 sets
    // columns 0 to 3, so 2 and 3 become colour 3 and 4 to 7 become 0. Row 1 has 0x0F and comes out
    // the other way round.
    raster::fill_rect(surface, 2, 0, 7, 1, stripes);
    const std::vector<std::string> expected = {
        "7733....", //
        "77..3333", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(FillRect, EmptyPatternClearsToColourZero) {
    raster::Surface surface = blank(6, 4);
    raster::fill_rect(surface, 0, 0, 5, 3, raster::solid_fill(9));
    raster::FillStyle empty;
    empty.pattern.fill(0);
    // The colour equals the background, so a fill that ignored the empty pattern would leave every
    // pixel at 9 and fail.
    empty.colour = 9;
    raster::fill_rect(surface, 1, 1, 4, 2, empty);
    const std::vector<std::string> expected = {
        "999999", //
        "9....9", //
        "9....9", //
        "999999", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(PutPixel, SetsOnlyPixelsOnTheSurface) {
    raster::Surface surface = blank(4, 3);
    raster::put_pixel(surface, 0, 0, 1);
    raster::put_pixel(surface, 3, 2, 2);
    // One step off each side, then the extremes of int. Unchecked, y * width + x would turn (4, 0)
    // into index 4, which is pixel (0, 1) of the next row.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {-1, 0}, {4, 0}, {0, -1}, {0, 3}, {INT_MIN, INT_MIN}, {INT_MAX, 1}}) {
        raster::put_pixel(surface, x, y, 9);
    }
    const std::vector<std::string> expected = {
        "1...", //
        "....", //
        "...2", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(Surface, ResizeClearsToColourZeroAndRefusesNegativeSizes) {
    raster::Surface surface = blank(3, 2);
    // Paints every pixel first, so that any old content kept by the resize would show up as a 4.
    raster::fill_rect(surface, 0, 0, 2, 1, raster::solid_fill(4));
    surface.resize(5, 4);
    EXPECT_EQ(surface.pixels, std::vector<uint8_t>(20, 0));
    // A negative width alone is enough to leave the surface empty, although the height is
    // positive.
    surface.resize(-3, 7);
    EXPECT_EQ(surface.width, 0);
    EXPECT_TRUE(surface.pixels.empty());
}

} // namespace

// Narrow and wide uniform rectangles take different paths; every width paints exactly its
// columns, on every row, and nothing beside them.
TEST(FillRect, EveryWidthPaintsExactlyItsColumns) {
    for (int width = 1; width <= 40; ++width) {
        for (int left = 0; left < 3; ++left) {
            raster::Surface surface;
            surface.resize(48, 5);
            // The rightmost column reached is 2 + 40 - 1 = 41 of 48, and rows 0 and 4 are left
            // out, so there is always blank space beside and around the rectangle to reveal
            // overshoot.
            raster::fill_rect(surface, left, 1, left + width - 1, 3, raster::solid_fill(7));
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 48; ++x) {
                    const bool inside = y >= 1 && y <= 3 && x >= left && x < left + width;
                    ASSERT_EQ(surface.at(x, y), inside ? 7 : 0)
                        << "width " << width << " left " << left << " at " << x << "," << y;
                }
        }
    }
}
