// The card at the largest sizes its 16-bit arithmetic allows: the grid and the large circle
// come out where whole card units put them. One step beyond, the grid's first index wraps and
// the grid loses its left part, which is why such sizes are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "card/card.h"
#include "card/geometry.h"
#include "platform/raster/devices.h"
#include "sizes/size_limits.h"
#include "support/case_names.h"
#include "support/graphics_fixture.h"

namespace {

using test_support::PrintTo;

using test_support::pixels;

constexpr int white = 15;
constexpr int black = 0;
constexpr int background = 8;

// VGA's default mode at the given size, drawn up to the first layer of the card (background,
// circle, blocks and grid).
class SizedFrame {
  public:
    SizedFrame(int width, int height) {
        raster::use_custom_vga_mode(width, height);
        EXPECT_EQ(test_support::start_graphics(9, 2), 0);
        EXPECT_EQ(pixels().width, width);
        EXPECT_EQ(pixels().height, height);
        drawframe();
    }
    ~SizedFrame() {
        test_support::stop_graphics();
        raster::clear_custom_vga_mode();
    }
};

std::vector<int> white_columns_on_row(int y, int from, int to) {
    std::vector<int> xs;
    for (int x = from; x <= to; ++x)
        if (pixels().at(x, y) == white)
            xs.push_back(x);
    return xs;
}

std::vector<int> white_rows_in_column(int x, int from, int to) {
    std::vector<int> ys;
    for (int y = from; y <= to; ++y)
        if (pixels().at(x, y) == white)
            ys.push_back(y);
    return ys;
}

// A row just above the circle, where only vertical grid lines are white, and a column just
// left of it, where only horizontal ones are.
int probe_row() {
    return cardy(1, 1) - 2;
}
int probe_column() {
    return cardx(1, 1) + 2;
}

// The grid lines in the margin before the card: the first within one unit of the screen's
// edge, then one a unit on, to within a pixel, up to the card's own edge.
void expect_margin_grid(const std::vector<int>& lines, double unit, int card_edge) {
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines.front(), unit);
    EXPECT_EQ(lines.back(), card_edge);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_GE(lines[i] - lines[i - 1], std::floor(unit)) << "line " << i;
        EXPECT_LE(lines[i] - lines[i - 1], std::ceil(unit)) << "line " << i;
    }
}

struct LimitCase {
    const char* name;
    int width, height;
};

class LargestSize : public testing::TestWithParam<LimitCase> {};

// Beside the card (or above it) the grid lines show whether the grid started at the right
// index.
TEST_P(LargestSize, GridFillsTheMarginsFromTheScreensEdges) {
    const LimitCase& c = GetParam();
    ASSERT_TRUE(size_limits::accepted(c.width, c.height));
    SizedFrame frame(c.width, c.height);
    if (cardheight == maxy) {
        expect_margin_grid(white_columns_on_row(probe_row(), 0, cardx(0, 1)), cardwidth / 22.0,
                           cardx(0, 1));
    } else {
        expect_margin_grid(white_rows_in_column(probe_column(), 0, cardy(0, 1)), cardheight / 18.0,
                           cardy(0, 1));
    }
}

// The rim lies 8 units from the centre, to the nearest pixel: on the row below the centre
// row's grid line and in the column right of the centre column's. Where a grid line falls on
// the rim it is white; beyond the rim is background or a grid line.
TEST_P(LargestSize, CircleHasARadiusOfEightUnits) {
    const LimitCase& c = GetParam();
    SizedFrame frame(c.width, c.height);
    const int rx = static_cast<int>(std::lround(8.0 * cardwidth / 22.0));
    const int ry = static_cast<int>(std::lround(8.0 * cardheight / 18.0));
    const int y = midy + 1;
    const int x = midx + 1;
    const auto grid_column = [&](int column) { return pixels().at(column, probe_row()) == white; };
    const auto grid_row = [&](int row) { return pixels().at(probe_column(), row) == white; };
    EXPECT_EQ(pixels().at(midx + rx - 1, y), white);
    EXPECT_EQ(pixels().at(midx + rx, y), grid_column(midx + rx) ? white : black);
    EXPECT_EQ(pixels().at(midx + rx + 1, y), grid_column(midx + rx + 1) ? white : background);
    EXPECT_EQ(pixels().at(x, midy + ry - 1), white);
    EXPECT_EQ(pixels().at(x, midy + ry), grid_row(midy + ry) ? white : black);
    EXPECT_EQ(pixels().at(x, midy + ry + 1), grid_row(midy + ry + 1) ? white : background);
}

INSTANTIATE_TEST_SUITE_P(Limits, LargestSize,
                         testing::Values(LimitCase{"Widest4K", 5617, 2160},
                                         LimitCase{"WidestOfAll", 7073, 3351},
                                         LimitCase{"HighestLandscape", 4096, 3351},
                                         LimitCase{"HighestOfAll", 4095, 6990}),
                         test_support::case_name);

// Drawn anyway, one pixel wider than the limit, the vertical grid's first index wraps to a
// positive one: the left margin and the card's left part lose their grid lines.
TEST(BeyondTheLargestSize, TheWrappedGridIndexLeavesTheLeftMarginBare) {
    ASSERT_FALSE(size_limits::accepted(5618, 2160));
    SizedFrame frame(5618, 2160);
    const std::vector<int> lines = white_columns_on_row(probe_row(), 0, maxx);
    ASSERT_FALSE(lines.empty());
    EXPECT_GE(lines.front(), midx);
}

TEST(BeyondTheLargestSize, TheWrappedGridIndexLeavesTheTopMarginBare) {
    ASSERT_FALSE(size_limits::accepted(4095, 6991));
    SizedFrame frame(4095, 6991);
    const std::vector<int> lines = white_rows_in_column(probe_column(), 0, maxy);
    ASSERT_FALSE(lines.empty());
    EXPECT_GE(lines.front(), midy);
}

// The whole card at the largest sizes, as the run draws it: the border closes round the
// screen and the name's first letter sits in its unit.
TEST(LargestSizeCard, IsDrawnWhole) {
    for (const auto& [width, height] : {std::pair{7073, 3351}, {4095, 6990}}) {
        raster::use_custom_vga_mode(width, height);
        ASSERT_EQ(test_support::start_graphics(9, 2), 0);
        drawcard();
        for (int x = 0; x < width; x += 7) {
            EXPECT_EQ(pixels().at(x, 0), white);
            EXPECT_EQ(pixels().at(x, height - 1), white);
        }
        for (int y = 0; y < height; y += 7) {
            EXPECT_EQ(pixels().at(0, y), white);
            EXPECT_EQ(pixels().at(width - 1, y), white);
        }
        // The letter V's cell, centred on (4.5, 0.5), holds white among the background.
        const int cx = cardx(9, 2), cy = cardy(1, 2);
        int lit = 0;
        for (int y = cy - charhalfh; y < cy + charhalfh; ++y)
            for (int x = cx - charhalfh; x < cx + charhalfh; ++x)
                lit += pixels().at(x, y) == white;
        EXPECT_GT(lit, 0) << width << "x" << height;
        EXPECT_LT(lit, charw * charw) << width << "x" << height;
        test_support::stop_graphics();
        raster::clear_custom_vga_mode();
    }
}

} // namespace
