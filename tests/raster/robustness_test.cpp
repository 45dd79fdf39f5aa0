// Every primitive with extreme arguments: nothing may be written outside the surface, and every
// call returns promptly. Run in the sanitizer build, these find any out-of-bounds access or
// overflow.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <vector>

#include "platform/raster/primitives.h"
#include "support/canvas.h"

namespace {

using test_support::blank;

// Calls the raster primitives with combinations of limits, border values and degenerate sizes.
// Within a test the calls share one surface, so later ones meet what earlier ones painted, and the
// checks are mostly on the buffer's size and the time taken. In these values -1 and 9 sit on
// either side of the edges of a 10 by 10 surface, and INT_MIN is the one whose negation does not
// fit an int.
constexpr int extremes[] = {INT_MIN, INT_MIN + 1, -32768, -1, 0, 1, 9, 32767, INT_MAX};

raster::FillStyle hatch() {
    raster::FillStyle fill;
    fill.pattern = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    fill.colour = 3;
    return fill;
}

TEST(Robustness, RectanglesAndLinesWithExtremeCorners) {
    raster::Surface surface = blank(10, 10);
    // Nine values in four places make 6561 pairs of corners, in either order on both axes. Some
    // lines span 2^32 columns, so a walk over each of their pixels would take far too long.
    for (const int x1 : extremes) {
        for (const int y1 : extremes) {
            for (const int x2 : extremes) {
                for (const int y2 : extremes) {
                    raster::fill_rect(surface, x1, y1, x2, y2, hatch());
                    raster::draw_line(surface, x1, y1, x2, y2, 2);
                }
            }
        }
    }
    EXPECT_EQ(surface.pixels.size(), 100u);
}

TEST(Robustness, EllipsesAndArcsWithExtremeCentresRadiiAndAngles) {
    raster::Surface surface = blank(12, 10);
    const int centres[] = {INT_MIN, -32768, -5, 6, 32767, INT_MAX};
    const int radii[] = {INT_MIN, -32768, -1, 0, 1, 7, INT_MAX};
    const int angles[] = {INT_MIN, -720, -1, 0, 45, 359, 360, 1000, INT_MAX};
    const auto start = std::chrono::steady_clock::now();
    for (const int cx : centres) {
        for (const int cy : centres) {
            for (const int rx : radii) {
                for (const int ry : radii) {
                    raster::fill_ellipse(surface, cx, cy, rx, ry, hatch(), 1);
                }
            }
        }
    }
    for (const int start_deg : angles) {
        for (const int end_deg : angles) {
            for (const int rx : radii) {
                // The centre is on the surface and one radius stays at 4, so the other can be
                // negative, zero or huge while the arc is still near the visible part. The angles
                // include equal ends, a start after the end and more than a full turn.
                raster::draw_arc(surface, 6, 5, start_deg, end_deg, rx, 4, 2);
                raster::draw_arc(surface, 6, 5, start_deg, end_deg, 4, rx, 2);
            }
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 60);
}

TEST(Robustness, HugeEllipseWhoseEdgeCrossesTheSurface) {
    // A circle larger than any radius is drawn at the largest radius; its edge through the
    // surface is still a proper curve, one pixel per column here.
    raster::Surface surface = blank(16, 16);
    raster::draw_arc(surface, 8, INT_MAX, 0, 360, INT_MAX, INT_MAX, 1);
    // The top of this circle is at y = 65544 - 65536 = 8. At x = 0, eight columns from the centre,
    // the edge is only 64 / (2 * 65536), about 0.0005 of a pixel, lower, so row 8 is painted in
    // all 16 columns.
    raster::draw_arc(surface, 8, 8 + 65536, 0, 360, 65536, 65536, 2);
    int top_edge = 0;
    for (int x = 0; x < 16; ++x)
        top_edge += surface.at(x, 8) == 2;
    EXPECT_EQ(top_edge, 16);
}

TEST(Robustness, FloodFillAndTextWithExtremePositions) {
    raster::Surface surface = blank(10, 10);
    for (const int x : extremes) {
        for (const int y : extremes) {
            raster::flood_fill(surface, x, y, 5, hatch());
            raster::draw_text(surface, x, y, "VGA 12:00", 1, 4);
            // At this scale the width of a cell, 8 * INT_MAX, overflows an int.
            raster::draw_text(surface, x, y, "IBM8514", INT_MAX, 4);
            raster::draw_text(surface, x, y, "PC3270", 32767, 4);
        }
    }
    raster::draw_text(surface, 0, 0, nullptr, 1, 4);
    EXPECT_EQ(surface.pixels.size(), 100u);
}

TEST(Robustness, EmptySurfaceTakesEveryPrimitive) {
    // With no rows or columns even (0, 0) is outside, and the last valid column would be -1.
    raster::Surface surface = blank(0, 0);
    raster::fill_rect(surface, INT_MIN, INT_MIN, INT_MAX, INT_MAX, hatch());
    raster::put_pixel(surface, 0, 0, 1);
    raster::draw_line(surface, -5, -5, 5, 5, 1);
    raster::draw_line(surface, -5, 0, 5, 0, 1);
    raster::draw_line(surface, 0, -5, 0, 5, 1);
    raster::draw_arc(surface, 0, 0, 0, 360, 5, 5, 1);
    raster::draw_arc(surface, 0, 0, 0, 90, 0, 5, 1);
    raster::fill_ellipse(surface, 0, 0, 5, 5, hatch(), 1);
    raster::flood_fill(surface, 0, 0, 1, hatch());
    raster::draw_text(surface, 0, 0, "EGAMONO", 1, 1);
    EXPECT_TRUE(surface.pixels.empty());
}

} // namespace
