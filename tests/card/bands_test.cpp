#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "card/card.h"
#include "card/geometry.h"
#include "platform/graphics.h"
#include "support/case_names.h"
#include "support/graphics_fixture.h"
#include "support/pixel_runs.h"

namespace {

using test_support::PrintTo;

using test_support::ColourRun;
using test_support::colours;
using test_support::merged;
using test_support::pixels;
using test_support::runs;

// The card as far as the bands: they paint over the frame and the strips, and take the
// colour that the strips leave.
::testing::AssertionResult drawthroughbands(int16_t driver, int16_t mode) {
    if (test_support::start_graphics(driver, mode) != 0)
        return ::testing::AssertionFailure() << "no graphics for " << driver << "/" << mode;
    drawframe();
    drawstrips();
    drawbands();
    return ::testing::AssertionSuccess();
}

// ---- black-and-white bars ----

class BlackAndWhiteBand640x480 : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(drawthroughbands(9, 2)); }
    void TearDown() override { test_support::stop_graphics(); }
    // The middle column of the unit from k to k + 1.
    static int unit(int k) { return (cardx(k, 1) + cardx(k + 1, 1)) / 2; }
};

// Row 380 lies in the band's upper part, where the bars 5 to 6 and 16 to 17 are inside the
// circle: white gaps show the circle, black bars their own colour.
TEST_F(BlackAndWhiteBand640x480, BarsAlternateAcrossTheCard) {
    const int y = 380;
    EXPECT_EQ(pixels().at(10, y), 15); // left margin
    EXPECT_EQ(pixels().at(26, y), 15);
    EXPECT_EQ(pixels().at(27, y), 0); // the card's first column is black
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ(pixels().at(unit(k), y), 0) << k;
    EXPECT_EQ(pixels().at(unit(4), y), 15);
    for (int k = 5; k <= 16; ++k)
        EXPECT_EQ(pixels().at(unit(k), y), k % 2 ? 15 : 0) << k;
    EXPECT_EQ(pixels().at(unit(17), y), 15);
    for (int k = 18; k <= 21; ++k)
        EXPECT_EQ(pixels().at(unit(k), y), 0) << k;
    EXPECT_EQ(pixels().at(612, y), 0); // the card's last column
    EXPECT_EQ(pixels().at(613, y), 15);
    EXPECT_EQ(pixels().at(639, y), 15);
}

TEST_F(BlackAndWhiteBand640x480, WhiteLineRunsAlongTheLowerEdge) {
    for (int x = 0; x <= 639; ++x)
        ASSERT_EQ(pixels().at(x, 399), 15) << x;
}

// Row 398, just above the line, lies outside the circle in the bars 5 to 6 and 16 to 17:
// there their colours are swapped, while the other bars keep theirs.
TEST_F(BlackAndWhiteBand640x480, FillsSwapTheCutBarsOutsideTheCircle) {
    const int y = 398;
    EXPECT_EQ(pixels().at(unit(4), y), 15);
    EXPECT_EQ(pixels().at(unit(5), y), 0);
    EXPECT_EQ(pixels().at(cardx(26, 5), y), 0); // at 5.2, near the bar's white edge
    EXPECT_EQ(pixels().at(unit(6), y), 0);
    EXPECT_EQ(pixels().at(unit(7), y), 15);
    EXPECT_EQ(pixels().at(unit(14), y), 0);
    EXPECT_EQ(pixels().at(unit(15), y), 15);
    EXPECT_EQ(pixels().at(unit(16), y), 15);
    EXPECT_EQ(pixels().at(unit(17), y), 15);
    EXPECT_EQ(pixels().at(unit(18), y), 0);
    // Both fills stay inside the band: outside the circle above it the background remains.
    EXPECT_EQ(pixels().at(139, 359), 8); // position (4.2, 13.5)
    EXPECT_EQ(pixels().at(500, 359), 8); // position (17.8, 13.5)
}

// The arc closes the bar from 16 to 17 off along the circle, so the white fill leaves the
// bar's part inside the circle black.
TEST_F(BlackAndWhiteBand640x480, ArcBoundsTheWhiteFill) {
    EXPECT_EQ(pixels().at(unit(16), 380), 0);
    // Along row 390 the bar is black inside the circle, then the white arc, then white
    // outside it; column by column the bar's right part is white.
    const std::vector<ColourRun> row = runs(390, cardx(16, 1), cardx2(17, 1));
    ASSERT_GE(row.size(), 2u);
    EXPECT_EQ(row.front().colour, 0);
    EXPECT_EQ(row.back().colour, 15);
}

// ---- colour bars ----

struct ColourBarCase {
    const char* name;
    int16_t driver, mode;
    int a, b, c, d, blue; // as the device shows them
};

void PrintTo(const ColourBarCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourBars : public testing::TestWithParam<ColourBarCase> {
  protected:
    void TearDown() override { test_support::stop_graphics(); }
};

TEST_P(ColourBars, ThirtyTwoHalfUnitBarsInThreeGroups) {
    const ColourBarCase& p = GetParam();
    ASSERT_TRUE(drawthroughbands(p.driver, p.mode));
    std::vector<int> want;
    for (int i = 0; i < 5; ++i)
        want.insert(want.end(), {p.a, p.b});
    for (int i = 0; i < 6; ++i)
        want.insert(want.end(), {p.blue, p.a});
    for (int i = 0; i < 5; ++i)
        want.insert(want.end(), {p.c, p.d});
    const int y = (cardy(7, 1) + cardy2(8, 1)) / 2;
    EXPECT_EQ(colours(runs(y, cardx(3, 1), cardx2(19, 1))), merged(want));
    // The band's top and bottom rows too.
    EXPECT_EQ(colours(runs(cardy(7, 1), cardx(3, 1), cardx2(19, 1))), merged(want));
    EXPECT_EQ(colours(runs(cardy2(8, 1), cardx(3, 1), cardx2(19, 1))), merged(want));
}

// clang-format off
const ColourBarCase colourbarcases[] = {
    {"Vga16",       9, 2, 14, 4, 9, 12, 1},
    {"Ibm8514",     6, 0, 14, 4, 9, 12, 1},
    {"Ega64Four",   4, 1,  3, 2, 1,  2, 1},
    {"CgaHiTwo",    1, 4,  1, 1, 1,  1, 1}, // 2 and 3 show as colour 1
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ByColourCount, ColourBars, testing::ValuesIn(colourbarcases),
                         test_support::case_name);

TEST(ColourBars640x480, SpanUnits3To19AndRows7To8) {
    ASSERT_TRUE(drawthroughbands(9, 2));
    const std::vector<ColourRun> row = runs(199, 100, 540);
    ASSERT_GE(row.size(), 3u);
    EXPECT_EQ(row[1].first, 107);
    EXPECT_EQ(row[row.size() - 2].last, 532);
    EXPECT_EQ(row.front().colour, 8); // background outside the circle
    EXPECT_EQ(row.back().colour, 8);
    // Rows 186 and 212 are the band's, 185 and 213 are not.
    EXPECT_EQ(pixels().at(110, 186), 14);
    EXPECT_EQ(pixels().at(110, 212), 14);
    EXPECT_NE(pixels().at(110, 185), 14);
    EXPECT_NE(pixels().at(110, 213), 14);
    test_support::stop_graphics();
}

// ---- palette ramp ----

enum class Ramp { sixteen, eightbit, four, two };

struct RampCase {
    const char* name;
    int16_t driver, mode;
    Ramp ramp;
};

// Bar m's colour as the device shows it, from m = 0 at the left to 255 at the right.
int rampcolour(Ramp ramp, int m) {
    switch (ramp) {
    case Ramp::sixteen:
        return m / 32 + 8 * (m % 2);
    case Ramp::eightbit:
        return 8 * (m % 32) + m / 32;
    case Ramp::four:
        return (m / 32) % 4;
    case Ramp::two:
        return (m / 32) % 2;
    }
    return -1;
}

void PrintTo(const RampCase& c, std::ostream* os) {
    *os << c.name;
}

class PaletteRamp : public testing::TestWithParam<RampCase> {
  protected:
    void TearDown() override { test_support::stop_graphics(); }
};

TEST_P(PaletteRamp, BarColoursFromLeftToRight) {
    const RampCase& p = GetParam();
    ASSERT_TRUE(drawthroughbands(p.driver, p.mode));
    std::vector<int> want;
    for (int m = 0; m < 256; ++m)
        want.push_back(rampcolour(p.ramp, m));
    const int left = cardx(3, 1);
    const int right = cardx2(19, 1);
    for (int y : {int{cardy(10, 1)}, (cardy(10, 1) + cardy2(11, 1)) / 2, int{cardy2(11, 1)}}) {
        const std::vector<ColourRun> row = runs(y, left, right);
        EXPECT_EQ(colours(row), merged(want)) << "row " << y;
        // With few colours each block of one colour is two units wide.
        if (p.ramp == Ramp::four || p.ramp == Ramp::two) {
            ASSERT_EQ(row.size(), 8u);
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(row[j].first, cardx(3 + 2 * j, 1)) << "block " << j;
        }
    }
}

// VGA's ramp passes all eight bits, but a 16-colour device shows only the low four, so it
// looks like EGA's.
// clang-format off
const RampCase rampcases[] = {
    {"Vga16",     9, 2, Ramp::sixteen},
    {"Ega16",     3, 1, Ramp::sixteen},
    {"Ibm8514",   6, 0, Ramp::eightbit},
    {"Ega64Four", 4, 1, Ramp::four},
    {"CgaHiTwo",  1, 4, Ramp::two},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ByDriver, PaletteRamp, testing::ValuesIn(rampcases),
                         test_support::case_name);

TEST(PaletteRamp640x480, SpansUnits3To19AndRows10To11) {
    ASSERT_TRUE(drawthroughbands(9, 2));
    // Bar 0 is black from column 107, the last bar white up to column 532.
    EXPECT_EQ(pixels().at(107, 280), 0);
    EXPECT_EQ(pixels().at(532, 280), 15);
    EXPECT_EQ(pixels().at(106, 280), 8);
    EXPECT_EQ(pixels().at(533, 280), 8);
    // Rows 266 to 292: one colour down each bar, and another just outside.
    for (int y = 266; y <= 292; ++y)
        ASSERT_EQ(pixels().at(300, y), pixels().at(300, 280)) << y;
    EXPECT_NE(pixels().at(300, 265), pixels().at(300, 266));
    EXPECT_NE(pixels().at(300, 293), pixels().at(300, 292));
    test_support::stop_graphics();
}

} // namespace
