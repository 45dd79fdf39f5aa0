// Ellipses and arcs: the outline's shape and extremes, fills that meet their outline, and arcs
// that pick the right part of it. Sections:
//   ellipses - the outline's symmetries and extremes, fills up to it, degenerate radii
//   arcs     - quarters, octants, short arcs, pieces, wrapping angles and flat ellipses
//   limits   - clipping and the largest radii
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/primitives.h"
#include "support/canvas.h"

namespace {

using test_support::blank;
using test_support::picture;

// Draws ellipses and arcs on blank surfaces and checks the resulting pixels. Some results are
// compared with a written picture, some with geometry worked out from the centre and radii, and
// the rest with a second drawing that has to agree, such as an arc against its pieces or a clipped
// shape against the whole one. Where only the extent or the amount of paint matters, the surface
// is reduced to a bounding box and a pixel count for one colour. Each test makes its own surfaces,
// so the tests can run in any order.
struct Box {
    // The sides start inverted so that the first matching pixel sets all four. If nothing matches,
    // left stays above right and count stays 0.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int count = 0;
};

// The bounding box and number of the pixels of one colour.
Box painted_box(const raster::Surface& surface, uint8_t colour) {
    Box box;
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            if (surface.at(x, y) != colour)
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
            ++box.count;
        }
    }
    return box;
}

// ---- ellipses ----

TEST(FillEllipse, SmallEllipseFillsUpToItsOutline) {
    // Centre (5, 4) with radii 4 and 3 spans columns 1 to 9 and rows 1 to 7, which leaves a blank
    // frame of one pixel to show any overshoot.
    raster::Surface surface = blank(11, 9);
    raster::fill_ellipse(surface, 5, 4, 4, 3, raster::solid_fill(2), 3);
    const std::vector<std::string> expected = {
        "...........", //
        "...33333...", //
        "..3222223..", //
        ".322222223.", //
        ".322222223.", //
        ".322222223.", //
        "..3222223..", //
        "...33333...", //
        "...........", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(DrawArc, CircleOutlineHasAllEightSymmetries) {
    for (int radius = 1; radius <= 30; ++radius) {
        SCOPED_TRACE(radius);
        // The largest radius, 30, round (32, 32) reaches 2 to 62, so no circle is clipped and
        // every mirrored read below stays on the surface.
        raster::Surface surface = blank(64, 64);
        raster::draw_arc(surface, 32, 32, 0, 360, radius, radius, 1);
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const uint8_t here = surface.at(32 + dx, 32 + dy);
                ASSERT_EQ(here, surface.at(32 - dx, 32 + dy)) << dx << "," << dy;
                ASSERT_EQ(here, surface.at(32 + dx, 32 - dy)) << dx << "," << dy;
                // Swapping dx and dy reflects across the diagonal. Together with the left-right
                // and up-down mirrors above, this yields all eight symmetries.
                ASSERT_EQ(here, surface.at(32 + dy, 32 + dx)) << dx << "," << dy;
            }
        }
    }
}

TEST(DrawArc, OutlineReachesExactlyTheRadiiInEveryDirection) {
    // Round, flat and tall shapes are mixed, since an outline that is right for a circle may still
    // miss an extreme when one radius is much the longer, as with 30 by 1.
    const int radii[][2] = {{1, 1}, {5, 2}, {2, 5}, {20, 3}, {3, 20}, {25, 25}, {30, 1}, {1, 30}};
    for (const auto& radius : radii) {
        SCOPED_TRACE(testing::Message() << radius[0] << " by " << radius[1]);
        raster::Surface surface = blank(64, 64);
        raster::draw_arc(surface, 31, 32, 0, 360, radius[0], radius[1], 1);
        const Box box = painted_box(surface, 1);
        EXPECT_EQ(box.left, 31 - radius[0]);
        EXPECT_EQ(box.right, 31 + radius[0]);
        EXPECT_EQ(box.top, 32 - radius[1]);
        EXPECT_EQ(box.bottom, 32 + radius[1]);
        // The four extreme points themselves are on the outline.
        EXPECT_EQ(surface.at(31 + radius[0], 32), 1);
        EXPECT_EQ(surface.at(31 - radius[0], 32), 1);
        EXPECT_EQ(surface.at(31, 32 - radius[1]), 1);
        EXPECT_EQ(surface.at(31, 32 + radius[1]), 1);
    }
}

TEST(FillEllipse, InteriorRowsRunFromOutlineToOutline) {
    const int radii[][2] = {{1, 1}, {7, 3}, {3, 7}, {20, 13}, {29, 2}, {2, 29}, {28, 28}};
    for (const auto& radius : radii) {
        SCOPED_TRACE(testing::Message() << radius[0] << " by " << radius[1]);
        raster::Surface filled = blank(64, 64);
        raster::fill_ellipse(filled, 32, 31, radius[0], radius[1], raster::solid_fill(2), 3);
        raster::Surface outline = blank(64, 64);
        raster::draw_arc(outline, 32, 31, 0, 360, radius[0], radius[1], 3);
        for (int y = 0; y < 64; ++y) {
            // The fill's outline is the arc's outline, and every row is one unbroken run from
            // its leftmost outline pixel to its rightmost with the interior in between.
            int first = -1, last = -1;
            for (int x = 0; x < 64; ++x) {
                // This compares only where the outline colour lies. Interior pixels hold 2 in the
                // fill and 0 in the arc, and count as "not outline" in both.
                ASSERT_EQ(filled.at(x, y) == 3, outline.at(x, y) == 3) << x << "," << y;
                if (outline.at(x, y) == 3) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            }
            for (int x = 0; x < 64; ++x) {
                // A row without outline pixels keeps first at -1 and must be blank in the fill.
                // With radii 7 and 3 round row 31, that holds for every row outside 28 to 34.
                const bool inside = first >= 0 && x >= first && x <= last;
                ASSERT_EQ(filled.at(x, y) != 0, inside) << x << "," << y;
            }
        }
    }
}

TEST(FillEllipse, PatternInteriorKeepsTheScreenPhase) {
    raster::FillStyle checks;
    checks.pattern = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    checks.colour = 4;
    raster::Surface surface = blank(32, 32);
    raster::fill_ellipse(surface, 15, 16, 10, 8, checks, 1);
    raster::Surface rectangle = blank(32, 32);
    // The rectangle covers the whole surface, so it records which screen positions the pattern
    // sets, and the ellipse can be checked against it pixel by pixel.
    raster::fill_rect(rectangle, 0, 0, 31, 31, checks);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Only set bits can be compared. A clear bit paints 0, which looks the same as a pixel
            // outside the ellipse.
            if (surface.at(x, y) == 4) {
                EXPECT_EQ(rectangle.at(x, y), 4) << x << "," << y;
            }
        }
    }
    // Guards against a loop that passes because nothing was painted. The area is about 3.14 * 10 *
    // 8 = 251 and half the pattern's bits are set, so roughly 125 pixels are expected before the
    // outline takes its share.
    EXPECT_GT(painted_box(surface, 4).count, 100);
}

TEST(Ellipse, ZeroRadiusGivesASegmentAndNegativeRadiiTheirMagnitude) {
    raster::Surface vertical = blank(9, 9);
    // With a horizontal radius of 0 the ellipse collapses to column 4, from row 4 - 3 = 1 to row 4
    // + 3 = 7.
    raster::draw_arc(vertical, 4, 4, 0, 360, 0, 3, 1);
    EXPECT_EQ(picture(vertical)[0], ".........");
    for (int y = 1; y <= 7; ++y)
        EXPECT_EQ(picture(vertical)[y], "....1....") << y;

    raster::Surface horizontal = blank(9, 3);
    // A flat ellipse is all outline: the five pixels from column 2 to column 6 take the outline
    // colour 1 and the fill colour 2 never shows.
    raster::fill_ellipse(horizontal, 4, 1, 2, 0, raster::solid_fill(2), 1);
    EXPECT_EQ(picture(horizontal),
              (std::vector<std::string>{".........", "..11111..", "........."}));

    raster::Surface point = blank(3, 3);
    // With both radii 0 a single pixel remains, again in the outline colour.
    raster::fill_ellipse(point, 1, 1, 0, 0, raster::solid_fill(2), 1);
    EXPECT_EQ(picture(point), (std::vector<std::string>{"...", ".1.", "..."}));

    raster::Surface positive = blank(24, 24);
    raster::fill_ellipse(positive, 12, 11, 9, 5, raster::solid_fill(2), 1);
    raster::Surface negative = blank(24, 24);
    raster::fill_ellipse(negative, 12, 11, -9, -5, raster::solid_fill(2), 1);
    EXPECT_EQ(negative.pixels, positive.pixels);
}

// ---- arcs ----

struct QuadrantCase {
    // Degrees run anticlockwise from three o'clock. Rows grow downwards, so 90 is at the top of
    // the surface and 270 at the bottom.
    int start, end;
    bool right, up; // which side of the centre every pixel lies
};

TEST(DrawArc, QuarterArcsStayInTheirQuadrantAndJoinIntoTheWholeEllipse) {
    const QuadrantCase quadrants[] = {{0, 90, true, true},
                                      {90, 180, false, true},
                                      {180, 270, false, false},
                                      {270, 360, true, false}};
    raster::Surface together = blank(48, 40);
    for (const QuadrantCase& q : quadrants) {
        SCOPED_TRACE(testing::Message() << q.start << ".." << q.end);
        raster::Surface surface = blank(48, 40);
        raster::draw_arc(surface, 24, 20, q.start, q.end, 20, 15, 1);
        // Neighbouring quarters both include the axis point where they meet. Drawing it twice is
        // harmless, because both write the same colour.
        raster::draw_arc(together, 24, 20, q.start, q.end, 20, 15, 1);
        const Box box = painted_box(surface, 1);
        // The inner side of the box must lie exactly on the centre column, since each quarter ends
        // on the vertical axis at twelve or six o'clock.
        EXPECT_EQ(q.right ? box.left : box.right, 24);
        // The outer side is a full radius away: 24 + 20 = 44 on the right, 24 - 20 = 4 on the
        // left. The rows below work likewise, with 20 - 15 = 5 and 20 + 15 = 35.
        EXPECT_EQ(q.right ? box.right : box.left, q.right ? 44 : 4);
        EXPECT_EQ(q.up ? box.bottom : box.top, 20);
        EXPECT_EQ(q.up ? box.top : box.bottom, q.up ? 5 : 35);
    }
    raster::Surface whole = blank(48, 40);
    raster::draw_arc(whole, 24, 20, 0, 360, 20, 15, 1);
    EXPECT_EQ(together.pixels, whole.pixels);
}

TEST(DrawArc, OctantOfACircleLiesBetweenThreeOClockAndTheDiagonal) {
    raster::Surface surface = blank(40, 40);
    raster::draw_arc(surface, 20, 20, 0, 45, 15, 15, 1);
    const Box box = painted_box(surface, 1);
    // An empty arc would pass the loop below unnoticed. An octant of radius 15 climbs 15 * sin 45,
    // about 10.6 rows, so more than five pixels is a modest demand.
    EXPECT_GT(box.count, 5);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (surface.at(x, y) == 0)
                continue;
            EXPECT_GE(x - 20, 20 - y) << x << "," << y; // at or below the diagonal
            EXPECT_LE(y, 20) << x << "," << y;          // at or above three o'clock
        }
    }
    // The arc includes its starting point, a full radius to the right of the centre: 20 + 15 = 35.
    EXPECT_EQ(surface.at(35, 20), 1);
}

TEST(DrawArc, ShortArcAt312To319DegreesLiesInTheLowerRight) {
    raster::Surface surface = blank(600, 600);
    // These seven degrees straddle 315, the diagonal where the outline changes from mainly
    // vertical to mainly horizontal steps. The circle reaches 300 + 213 = 513, so clipping plays
    // no part.
    raster::draw_arc(surface, 300, 300, 312, 319, 213, 213, 1);
    const Box box = painted_box(surface, 1);
    // 213 (cos, -sin) of 312 and 319 degrees is about (142.5, 158.3) and (160.8, 139.7).
    EXPECT_GE(box.left, 300 + 142);
    // The limits are the computed ends rounded outwards, so 160.8 becomes 161 and 139.7 becomes
    // 139. The arc may not stray a whole pixel past them.
    EXPECT_LE(box.right, 300 + 161);
    EXPECT_GE(box.top, 300 + 139);
    EXPECT_LE(box.bottom, 300 + 159);
    // Near the diagonal the outline has one pixel per column: about 18 columns from end to end.
    EXPECT_GE(box.count, 17);
    EXPECT_LE(box.count, 21);
}

// An arc is exactly its one-degree pieces together, whatever its start, length, radii and
// place: the walk round the outline may stop early only where nothing more of the arc lies.
TEST(DrawArc, AnArcIsItsOneDegreePiecesTogether) {
    // The fixed seed repeats the same cases on every run with the same standard library, and the
    // trace names the arc that failed.
    std::mt19937 random(20261220);
    // Starts reach below 0 and beyond a full turn, and centres may lie off the 160 by 140 surface,
    // so wrapping and clipping are tested along with the sweep.
    std::uniform_int_distribution<int> angle(-360, 719), length(1, 359), radius(0, 70),
        place(-30, 190);
    for (int round = 0; round < 120; ++round) {
        // The first ten rounds sweep 360 down to 351 degrees. The random length stops at 359 and
        // would never give a whole turn, and nearly closed arcs would be rare.
        const int start = angle(random), sweep = round < 10 ? 360 - round : length(random);
        const int rx = radius(random), ry = radius(random), cx = place(random), cy = place(random);
        SCOPED_TRACE(testing::Message() << "arc " << start << " to " << start + sweep << " radii "
                                        << rx << "," << ry << " at " << cx << "," << cy);
        raster::Surface whole = blank(160, 140), pieces = blank(160, 140);
        raster::draw_arc(whole, cx, cy, start, start + sweep, rx, ry, 1);
        for (int from = start; from < start + sweep; ++from)
            raster::draw_arc(pieces, cx, cy, from, from + 1, rx, ry, 1);
        ASSERT_EQ(whole.pixels, pieces.pixels);
    }
}

TEST(DrawArc, AnglesWrapPastThreeOClockAndWholeTurnsDrawEverything) {
    raster::Surface around = blank(40, 40);
    // The end is smaller than the start, so the arc runs on from 315 through 0 to 45.
    raster::draw_arc(around, 20, 20, 315, 45, 12, 12, 1);
    raster::Surface same = blank(40, 40);
    raster::draw_arc(same, 20, 20, -45, 405, 12, 12, 1); // more than a turn: everything
    raster::Surface shifted = blank(40, 40);
    // This is the same quarter one turn later: 315 + 360 = 675 and 405 + 360 = 765.
    raster::draw_arc(shifted, 20, 20, 675, 765, 12, 12, 1);
    EXPECT_EQ(shifted.pixels, around.pixels);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (around.at(x, y) != 0) {
                EXPECT_GT(x, 20) << x << "," << y;
            }
        }
    }
    // Three o'clock lies in the middle of the arc, so a wrap that dropped the join at 0 degrees
    // would show here.
    EXPECT_EQ(around.at(32, 20), 1);

    raster::Surface whole = blank(40, 40);
    raster::draw_arc(whole, 20, 20, 0, 360, 12, 12, 1);
    EXPECT_EQ(same.pixels, whole.pixels);
    // Stopping ten degrees short loses only the pixels just below three o'clock.
    raster::Surface almost = blank(40, 40);
    raster::draw_arc(almost, 20, 20, 0, 350, 12, 12, 1);
    int missing = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Pixels are 0 or 1, so "not greater" means that the shorter arc paints nothing
            // outside the whole circle.
            EXPECT_LE(almost.at(x, y), whole.at(x, y)) << x << "," << y;
            if (whole.at(x, y) == 1 && almost.at(x, y) == 0) {
                ++missing;
                EXPECT_EQ(x, 32) << y;
                // Ten degrees at radius 12 drop 12 * sin 10, about 2.1 rows, while the column
                // stays at 12 * cos 10, about 11.8, which rounds to 12. Hence column 32 and rows
                // 21 and 22. Row 20 belongs to the start of the arc and must remain.
                EXPECT_TRUE(y > 20 && y <= 22) << x << "," << y;
            }
        }
    }
    EXPECT_GE(missing, 1);
}

// A flat ellipse runs over its segment twice in a turn, so a quarter turn covers half of it. With
// a vertical radius of 4 the height is 4 * sin of the angle, rising from 0 to 4 between 0 and 90
// degrees.
TEST(DrawArc, ArcOfAFlatEllipseCoversItsShareOfTheSegment) {
    raster::Surface upper = blank(9, 9);
    raster::draw_arc(upper, 4, 4, 0, 90, 0, 4, 1); // rises from the centre to the top
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ(upper.at(4, y), y <= 4 ? 1 : 0) << y;

    raster::Surface left = blank(9, 3);
    raster::draw_arc(left, 4, 1, 90, 180, 4, 0, 1); // from the centre out to the left end
    EXPECT_EQ(picture(left), (std::vector<std::string>{".........", "11111....", "........."}));
}

// ---- limits ----

TEST(Ellipse, ClippingKeepsExactlyThePixelsOfTheWholeShape) {
    // Each shape on a small window and on a surface big enough to hold it whole, shifted: the
    // window must show exactly the same pixels, for patterned and solid discs and for arcs.
    constexpr int margin = 60;
    std::mt19937 random(31337);
    // The window is only 16 by 12, so these centres and radii give shapes that miss it, cross its
    // edges or cover it entirely.
    std::uniform_int_distribution<int> centre(-40, 56);
    std::uniform_int_distribution<int> radius(0, 50);
    std::uniform_int_distribution<int> angle(-400, 400);
    raster::FillStyle stripes;
    stripes.pattern = {0xF0, 0x0F, 0xF0, 0x0F, 0x3C, 0xC3, 0x3C, 0xC3};
    stripes.colour = 2;
    const raster::FillStyle solid = raster::solid_fill(2);
    for (int trial = 0; trial < 600; ++trial) {
        const int cx = centre(random), cy = centre(random);
        const int rx = radius(random), ry = radius(random);
        const int start = angle(random), end = angle(random);
        raster::Surface window = blank(16, 12);
        // The surface is 236 by 232. Centres from -40 to 56 move to 80 to 176 when shifted by 120,
        // and with a radius of up to 50 the shapes span 30 to 226, so none is clipped.
        raster::Surface whole = blank(16 + 2 * margin + 100, 12 + 2 * margin + 100);
        // Trials take turns: remainder 0 is a striped disc, 1 a solid disc and 2 an arc, giving
        // 200 of each.
        if (trial % 3 != 2) {
            const raster::FillStyle& fill = trial % 3 == 0 ? stripes : solid;
            raster::fill_ellipse(window, cx, cy, rx, ry, fill, 3);
            raster::fill_ellipse(whole, cx + 2 * margin, cy + 2 * margin, rx, ry, fill, 3);
        } else {
            raster::draw_arc(window, cx, cy, start, end, rx, ry, 3);
            raster::draw_arc(whole, cx + 2 * margin, cy + 2 * margin, start, end, rx, ry, 3);
        }
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The shift is a multiple of 8, so the fill pattern's phase is the same.
                ASSERT_EQ(window.at(x, y), whole.at(x + 2 * margin, y + 2 * margin))
                    << "trial " << trial << " centre " << cx << "," << cy << " radii " << rx << ","
                    << ry << " at " << x << "," << y;
            }
        }
    }
}

TEST(Ellipse, LargestRadiiTakeOnlyMilliseconds) {
    raster::Surface surface = blank(1024, 768);
    const auto start = std::chrono::steady_clock::now();
    raster::fill_ellipse(surface, 512, 384, 32767, 32767, raster::solid_fill(2), 3);
    // The circle passes 32767 pixels from the centre while the screen's corners are only 640 away,
    // so this paints nothing visible and the count of colour 2 below still holds.
    raster::draw_arc(surface, 512, 384, 0, 360, 32767, 32767, 1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The screen lies wholly inside the circle, so the fill covers all of it.
    EXPECT_EQ(painted_box(surface, 2).count, 1024 * 768);
    // Generous for sanitizer builds; an optimised build takes a few milliseconds.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 500);
}

} // namespace
