#include <gtest/gtest.h>

#include <vector>

#include "card/card.h"
#include "card/geometry.h"
#include "support/graphics_fixture.h"

namespace {

using test_support::pixels;

// Colour 15 as the device shows it: 1 with two colours, 3 with four.
int white() {
    return numcolors >= 16 ? 15 : numcolors - 1;
}

std::vector<int> white_columns_on_row(int y) {
    std::vector<int> xs;
    for (int x = 0; x < pixels().width; ++x)
        if (pixels().at(x, y) == white())
            xs.push_back(x);
    return xs;
}

std::vector<int> white_rows_in_column(int x) {
    std::vector<int> ys;
    for (int y = 0; y < pixels().height; ++y)
        if (pixels().at(x, y) == white())
            ys.push_back(y);
    return ys;
}

class Frame640x480 : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(test_support::start_graphics(9, 2), 0);
        drawframe();
    }
    void TearDown() override { test_support::stop_graphics(); }
};

TEST_F(Frame640x480, GridLinesFallOnWholeUnitsAcrossTheScreen) {
    // Row 5 lies above the circle: only the vertical grid lines are white there.
    EXPECT_EQ(white_columns_on_row(5),
              (std::vector<int>{0,   27,  54,  80,  107, 133, 160, 187, 213, 240, 266, 293, 320,
                                346, 373, 399, 426, 452, 479, 506, 532, 559, 585, 612, 639}));
    // Column 5 lies left of the circle: only the horizontal grid lines are white there.
    EXPECT_EQ(white_rows_in_column(5),
              (std::vector<int>{0, 27, 53, 80, 106, 133, 160, 186, 213, 240, 266, 293, 319, 346,
                                373, 399, 426, 452, 479}));
}

TEST_F(Frame640x480, CircleIsWhiteWithABlackRimOfRadius213) {
    // Row 241 (one below the centre row's grid line): the right rim lies at 320 + 213.
    EXPECT_EQ(pixels().at(531, 241), 15);
    EXPECT_EQ(pixels().at(533, 241), 0);
    EXPECT_EQ(pixels().at(534, 241), 8);
    // Column 321 (one right of the centre column's grid line): rims at 240 -/+ 213.
    EXPECT_EQ(pixels().at(321, 26), 8);
    EXPECT_EQ(pixels().at(321, 28), 15);
    EXPECT_EQ(pixels().at(321, 453), 0);
    EXPECT_EQ(pixels().at(321, 454), 8);
}

TEST_F(Frame640x480, BlocksAreBackgroundColouredInsideTheCircle) {
    struct Block {
        int x1, y1, x2, y2;
    };
    for (const Block& b :
         {Block{187, 80, 452, 106}, Block{266, 40, 372, 66}, Block{266, 412, 372, 439}}) {
        // Just inside each corner (grid lines cross the edges), and just outside the block.
        EXPECT_EQ(pixels().at(b.x1 + 1, b.y1 + 1), 8);
        EXPECT_EQ(pixels().at(b.x2 - 1, b.y2 - 1), 8);
        EXPECT_EQ(pixels().at(b.x1 + 1, b.y1 - 1), 15);
        EXPECT_EQ(pixels().at(b.x2 - 1, b.y2 + 1), 15);
    }
    EXPECT_EQ(pixels().at(186, 90), 15);
    EXPECT_EQ(pixels().at(453, 90), 15);
}

// A 720x348 screen whose pixels are a little wider than on a 4:3 monitor, so that the card
// is 565 pixels wide: the grid's first line is at unit -2, not at unit -3 on x = 0.
TEST(Frame720x348, VerticalGridStartsAtTheFirstLineOnTheScreen) {
    ASSERT_EQ(test_support::start_graphics(7, 0), 0);
    cardwidth = 565;
    drawframe();
    const std::vector<int> xs = white_columns_on_row(2);
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(xs.front(), 26);
    EXPECT_EQ(xs.back(), 719);
    EXPECT_EQ(pixels().at(0, 2), 0); // unit -3 would map here but is never drawn
    EXPECT_EQ(white_rows_in_column(2).front(), 0);
    EXPECT_EQ(white_rows_in_column(2).back(), 347);
    test_support::stop_graphics();
}

TEST(FrameBlackBackground, RimMergesWithTheBackgroundInTwoColours) {
    ASSERT_EQ(test_support::start_graphics(1, 4), 0); // 640x200, two colours
    drawframe();
    EXPECT_EQ(bkcolor, 0);
    EXPECT_EQ(pixels().at(1, 1), 0);
    EXPECT_EQ(pixels().at(midx + 1, midy + 1), 1); // white disc shows as colour 1
    test_support::stop_graphics();
}

} // namespace
