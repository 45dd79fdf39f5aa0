// Lines: both ends set, the same pixels in either direction, and clipping that changes nothing
// but what is cut away.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/primitives.h"
#include "support/canvas.h"

namespace {

using test_support::blank;
using test_support::painted;
using test_support::picture;

// Draws lines in colour 1 on small blank surfaces and checks the pixels against fixed pictures,
// which LineCase pairs with the two ends, and against rules that hold for whatever ends a seeded
// generator yields. Those rules compare a line with its own reverse, with an uncut copy and with
// the step count of its longer axis. The last two tests push the ends as far as the limits of int.
struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    std::vector<std::string> expected;
};

// A pixel goes to the row or column nearest the exact line. In the shallow case y = 1 + 3(x -
// 1)/7: x = 2 gives 1.43, so row 1, and x = 3 gives 1.86, so row 2. Three cases run towards
// smaller coordinates, and the point sets one pixel although it has no length.
TEST(DrawLine, SetsTheBresenhamPixelsWithBothEnds) {
    const LineCase cases[] = {
        {"shallow",
         1,
         1,
         8,
         4,
         {"..........", ".11.......", "...11.....", ".....11...", ".......11.", ".........."}},
        {"steep",
         2,
         0,
         4,
         5,
         {"..1.......", "..1.......", "...1......", "...1......", "....1.....", "....1....."}},
        {"diagonal up",
         0,
         5,
         5,
         0,
         {".....1....", "....1.....", "...1......", "..1.......", ".1........", "1........."}},
        {"horizontal",
         7,
         2,
         3,
         2,
         {"..........", "..........", "...11111..", "..........", "..........", ".........."}},
        {"vertical",
         9,
         4,
         9,
         1,
         {"..........", ".........1", ".........1", ".........1", ".........1", ".........."}},
        {"a point",
         4,
         3,
         4,
         3,
         {"..........", "..........", "..........", "....1.....", "..........", ".........."}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        raster::Surface surface = blank(10, 6);
        raster::draw_line(surface, c.x1, c.y1, c.x2, c.y2, 1);
        EXPECT_EQ(picture(surface), c.expected);
    }
}

// Ties are the hard part: from (0, 0) to (2, 1) the line is at y = 0.5 when x = 1, and rounding
// along the direction of travel would pick row 0 one way and row 1 the other. Coordinates reach
// beyond the 16 by 16 surface, so clipping has to be symmetric too.
TEST(DrawLine, EitherDirectionGivesTheSamePixels) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> coordinate(-30, 45);
    for (int trial = 0; trial < 2000; ++trial) {
        const int x1 = coordinate(random), y1 = coordinate(random);
        const int x2 = coordinate(random), y2 = coordinate(random);
        raster::Surface forwards = blank(16, 16);
        raster::Surface backwards = blank(16, 16);
        raster::draw_line(forwards, x1, y1, x2, y2, 1);
        raster::draw_line(backwards, x2, y2, x1, y1, 1);
        ASSERT_EQ(forwards.pixels, backwards.pixels)
            << x1 << "," << y1 << " to " << x2 << "," << y2;
    }
}

TEST(DrawLine, ClippingKeepsExactlyThePixelsOfTheWholeLine) {
    // The same line on a surface big enough to hold it, shifted, and cut back to the window.
    constexpr int margin = 40;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-35, 50);
    for (int trial = 0; trial < 2000; ++trial) {
        const int x1 = coordinate(random), y1 = coordinate(random);
        const int x2 = coordinate(random), y2 = coordinate(random);
        raster::Surface clipped = blank(16, 12);
        raster::draw_line(clipped, x1, y1, x2, y2, 1);
        // The shifted coordinates run from -35 + 40 = 5 to 50 + 40 = 90, inside the 96 columns and
        // 92 rows, so nothing is cut here. A wider range of coordinates needs a larger margin.
        raster::Surface whole = blank(16 + 2 * margin, 12 + 2 * margin);
        raster::draw_line(whole, x1 + margin, y1 + margin, x2 + margin, y2 + margin, 1);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(clipped.at(x, y), whole.at(x + margin, y + margin))
                    << x1 << "," << y1 << " to " << x2 << "," << y2 << " at " << x << "," << y;
            }
        }
    }
}

TEST(DrawLine, OneEightConnectedPixelPerStepOfTheLongerAxis) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> coordinate(0, 31);
    for (int trial = 0; trial < 500; ++trial) {
        const int x1 = coordinate(random), y1 = coordinate(random);
        const int x2 = coordinate(random), y2 = coordinate(random);
        raster::Surface surface = blank(32, 32);
        raster::draw_line(surface, x1, y1, x2, y2, 1);
        const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        ASSERT_EQ(painted(surface), steps + 1);
        ASSERT_EQ(surface.at(x1, y1), 1);
        ASSERT_EQ(surface.at(x2, y2), 1);
        // Along the longer axis every row or column holds exactly one pixel.
        const bool by_column = std::abs(x2 - x1) >= std::abs(y2 - y1);
        for (int major = std::min(by_column ? x1 : y1, by_column ? x2 : y2);
             major <= std::max(by_column ? x1 : y1, by_column ? x2 : y2); ++major) {
            int in_line = 0;
            for (int minor = 0; minor < 32; ++minor) {
                // The line is drawn in colour 1, so the sum of the colours is the number of
                // pixels.
                in_line += by_column ? surface.at(major, minor) : surface.at(minor, major);
            }
            ASSERT_EQ(in_line, 1);
        }
    }
}

// The line from (-20, 5) to (5, -20) is the one case whose bounding box overlaps the surface.
// Along it x + y is -15, while on the surface the sum is at least 0, so comparing boxes is not
// enough to reject it.
TEST(DrawLine, LinesWhollyOffTheSurfaceLeaveNoMark) {
    const int lines[][4] = {
        {-5, -5, -1, 20},         {10, 0, 30, 9},           {0, -1, 9, -1},
        {-20, 5, 5, -20},         {12, 20, 30, 3},          {INT_MIN, INT_MIN, INT_MIN, INT_MAX},
        {INT_MAX, 0, INT_MAX, 9}, {0, INT_MAX, 9, INT_MAX}, {-3, 15, 15, 33},
    };
    for (const auto& line : lines) {
        raster::Surface surface = blank(10, 10);
        raster::draw_line(surface, line[0], line[1], line[2], line[3], 1);
        EXPECT_EQ(painted(surface), 0)
            << line[0] << "," << line[1] << " to " << line[2] << "," << line[3];
    }
}

TEST(DrawLine, EndsFarOutsideTheIntRangeStillGiveTheExactPixels) {
    // From corner to corner of the int range: the exact diagonal.
    raster::Surface diagonal = blank(8, 8);
    raster::draw_line(diagonal, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(diagonal.at(i, i), 1) << i;
    EXPECT_EQ(painted(diagonal), 8);

    // One row of rise over the whole int range: the step comes exactly half way, at x = 0, so
    // the visible part is all on the upper row.
    raster::Surface rise = blank(8, 3);
    // The run is 2^32 - 1 steps, more than a 32-bit int holds. Column 0 lies 2^31 steps from the
    // left end, just over half, and column -1 lies 2^31 - 1 steps from it, just under, so there is
    // no tie to break.
    raster::draw_line(rise, INT_MIN, 0, INT_MAX, 1, 1);
    EXPECT_EQ(picture(rise), (std::vector<std::string>{"........", "11111111", "........"}));
    raster::Surface fall = blank(8, 3);
    raster::draw_line(fall, INT_MAX, 1, INT_MIN, 0, 1);
    EXPECT_EQ(fall.pixels, rise.pixels);
}

} // namespace
