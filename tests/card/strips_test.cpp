// The card's strips on a 640x480 screen and others: the grey scale and the gratings, one
// field at a time and the whole strip with its labels. Sections:
//   grey scale    - the grey bars' patterns, and the strip that modes without colour 15 leave black
//   drawgrating   - one field of stripes, and the strip's outer and centre fields
//   grating strip - the seven labelled fields
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "card/card.h"
#include "card/geometry.h"
#include "platform/graphics.h"
#include "support/card_screen.h"
#include "support/case_names.h"
#include "support/graphics_fixture.h"

namespace {

using test_support::PrintTo;

using test_support::glyphat;
using test_support::paintscreen;
using test_support::pixels;

// A colour the strips never use, so that untouched pixels can be told apart.
constexpr uint8_t untouched = 7;

class Strips640x480 : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(test_support::start_graphics(9, 2), 0);
        paintscreen(untouched);
    }
    void TearDown() override { test_support::stop_graphics(); }
};

// ---- grey scale ----

struct GreyBar {
    int left, right;
    uint8_t rows[8];
};

// The sixteen bars at 640x480 and the pattern each one shows, row by row of an 8 by 8 cell
// aligned with the screen.
// clang-format off
const GreyBar greybars[16] = {
    { 80, 110, {0x00, 0x44, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00}},
    {110, 140, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}},
    {140, 169, {0x88, 0x22, 0x44, 0x00, 0x88, 0x22, 0x44, 0x00}},
    {170, 199, {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00}},
    {200, 229, {0xAA, 0x00, 0x55, 0x88, 0xAA, 0x00, 0x55, 0x88}},
    {230, 259, {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11}},
    {260, 289, {0x99, 0x22, 0x55, 0xAA, 0x99, 0x22, 0x55, 0xAA}},
    {290, 319, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
    {320, 349, {0x66, 0xDD, 0xAA, 0x55, 0x66, 0xDD, 0xAA, 0x55}},
    {349, 379, {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE}},
    {379, 409, {0x55, 0xFF, 0xAA, 0x77, 0x55, 0xFF, 0xAA, 0x77}},
    {409, 439, {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF}},
    {439, 469, {0x77, 0xDD, 0xBB, 0xFF, 0x77, 0xDD, 0xBB, 0xFF}},
    {469, 498, {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}},
    {499, 528, {0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xBB, 0xFF, 0xFF}},
    {529, 558, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
};
// clang-format on

TEST_F(Strips640x480, GreyScaleBarsShowTheirPatternsOnABlackStrip) {
    drawstrips();
    for (int i = 0; i < 16; ++i) {
        const GreyBar& g = greybars[i];
        // A column shared with the next bar shows the next bar's pattern.
        const int last = i < 15 && greybars[i + 1].left == g.right ? g.right - 1 : g.right;
        for (int y = 160; y <= 186; ++y) {
            for (int x = g.left; x <= last; ++x) {
                const uint8_t want = (g.rows[y % 8] >> (7 - x % 8)) & 1 ? 15 : 0;
                ASSERT_EQ(pixels().at(x, y), want)
                    << "bar " << i << " at (" << x << ", " << y << ")";
            }
        }
    }
    // The strip is black across the whole screen width and exactly rows 160 to 186 high.
    for (int y = 160; y <= 186; ++y) {
        for (int x : {0, 40, 79, 559, 600, 639})
            EXPECT_EQ(pixels().at(x, y), 0) << x << "," << y;
    }
    for (int x : {0, 300, 639}) {
        EXPECT_EQ(pixels().at(x, 159), untouched);
        EXPECT_EQ(pixels().at(x, 187), untouched);
    }
}

// In modes without colour 15 the patterns are refused and the bars stay black on the black
// strip; the gratings, drawn with solid fills, still appear.
struct ModeCase {
    const char* name;
    int16_t driver, mode;
};

class GreyScaleWithoutColour15 : public testing::TestWithParam<ModeCase> {
  protected:
    void TearDown() override { test_support::stop_graphics(); }
};

TEST_P(GreyScaleWithoutColour15, StripStaysBlack) {
    ASSERT_EQ(test_support::start_graphics(GetParam().driver, GetParam().mode), 0);
    paintscreen(1);
    drawstrips();
    const int top = cardy(6, 1);
    const int bottom = cardy2(7, 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x <= maxx; ++x)
            ASSERT_EQ(pixels().at(x, y), 0) << x << "," << y;
    EXPECT_EQ(pixels().at(maxx / 2, top - 1), 1);
    EXPECT_EQ(pixels().at(maxx / 2, bottom + 1), 1);

    int lit = 0;
    for (int y = cardy(11, 1); y <= cardy2(12, 1); ++y)
        for (int x = 0; x <= maxx; ++x)
            lit += pixels().at(x, y) == getmaxcolor();
    EXPECT_GT(lit, 0);
}

INSTANTIATE_TEST_SUITE_P(TwoAndFourColours, GreyScaleWithoutColour15,
                         testing::Values(ModeCase{"CgaHiTwoColours", 1, 4},
                                         ModeCase{"CgaC0FourColours", 1, 0},
                                         ModeCase{"Ega64HiFourColours", 4, 1}),
                         test_support::case_name);

// ---- drawgrating ----

struct Stripe {
    int left, right;
};

struct GratingCase {
    const char* name;
    int16_t driver, mode;
    int16_t x1, y1, x2, y2, n;
    int checkedto;               // columns x1 to checkedto are compared
    std::vector<Stripe> stripes; // every white stripe in that range
};

void PrintTo(const GratingCase& c, std::ostream* os) {
    *os << c.name;
}

// Whether columns x1 to checkedto of the field are white exactly in its stripes, on every
// row of the field.
::testing::AssertionResult fieldshows(const GratingCase& c) {
    for (int x = c.x1; x <= c.checkedto; ++x) {
        bool white = false;
        for (const Stripe& s : c.stripes)
            white = white || (x >= s.left && x <= s.right);
        for (int y = c.y1; y <= c.y2; ++y)
            if (pixels().at(x, y) != (white ? 15 : 0))
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << int(pixels().at(x, y));
    }
    return ::testing::AssertionSuccess();
}

class Grating : public testing::TestWithParam<GratingCase> {
  protected:
    void TearDown() override { test_support::stop_graphics(); }
};

TEST_P(Grating, DrawsItsStripesOnABlackField) {
    const GratingCase& c = GetParam();
    ASSERT_EQ(test_support::start_graphics(c.driver, c.mode), 0);
    paintscreen(untouched);
    drawgrating(c.x1, c.y1, c.x2, c.y2, c.n);
    EXPECT_TRUE(fieldshows(c));
    // Nothing outside the field.
    if (c.x1 > 0) {
        EXPECT_EQ(pixels().at(c.x1 - 1, c.y1), untouched);
    }
    if (c.x2 < maxx) {
        EXPECT_EQ(pixels().at(c.x2 + 1, c.y1), untouched);
    }
    EXPECT_EQ(pixels().at(c.x1, c.y1 - 1), untouched);
    EXPECT_EQ(pixels().at(c.x2, c.y2 + 1), untouched);
}

// clang-format off
const GratingCase gratingcases[] = {
    // The left-hand field of the grating strip at 640x480.
    {"LeftField640", 9, 2, 0, 293, 96, 319, 2, 96,
     {{4, 5}, {10, 10}, {15, 15}, {20, 21}, {26, 26}, {31, 31}, {36, 37}, {42, 42}, {47, 47},
      {52, 53}, {58, 58}, {63, 63}, {68, 69}, {74, 74}, {79, 79}, {84, 85}, {90, 90}, {95, 95}}},
    // The centre field: single columns until a stripe narrower than a pixel comes out as two.
    {"CentreField640", 9, 2, 287, 293, 362, 319, 5, 298,
     {{289, 289}, {291, 291}, {293, 293}, {295, 295}, {297, 298}}},
    // The right-hand field at 1024x768: stripes two and three pixels wide.
    {"RightField1024", 6, 1, 870, 469, 1023, 511, 2, 904,
     {{877, 878}, {885, 887}, {894, 895}, {902, 904}}},
    // Fields narrower than two cells hold no stripe; then one, then two.
    {"OneCell",    9, 2, 100, 20, 104, 30, 2, 104, {}},
    {"ThreeCells", 9, 2, 100, 20, 110, 30, 2, 110, {{104, 105}}},
    {"FourCells",  9, 2, 100, 20, 111, 30, 2, 111, {{104, 105}, {110, 110}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fields, Grating, testing::ValuesIn(gratingcases), test_support::case_name);

// The first three cases are fields of the grating strip itself.
TEST(GratingStrip, DrawsTheOuterAndCentreFields) {
    for (int i = 0; i < 3; ++i) {
        const GratingCase& c = gratingcases[i];
        ASSERT_EQ(test_support::start_graphics(c.driver, c.mode), 0);
        paintscreen(untouched);
        drawstrips();
        EXPECT_TRUE(fieldshows(c)) << c.name;
        EXPECT_EQ(pixels().at(c.x1, c.y1 - 1), untouched) << c.name;
        EXPECT_EQ(pixels().at(c.x1, c.y2 + 1), untouched) << c.name;
    }
    test_support::stop_graphics();
}

TEST_F(Strips640x480, GratingLeavesSolidWhiteFillAndTheColourAsItWas) {
    setcolor(4);
    drawgrating(100, 20, 110, 30, 2);
    line(200, 50, 210, 50);
    bar(200, 60, 215, 75);
    EXPECT_EQ(pixels().at(205, 50), 4);
    for (int y = 60; y <= 75; ++y)
        for (int x = 200; x <= 215; ++x)
            ASSERT_EQ(pixels().at(x, y), 15);
}

// ---- grating strip ----

struct Label {
    char text;
    int x;        // the cell's left column
    bool leftend; // at its field's left end
};

// The seven labels at 640x480, on row 302, from left to right.
const Label labels[7] = {
    {'2', 97, false}, {'3', 182, false}, {'4', 267, false}, {'5', 278, true},
    {'4', 363, true}, {'3', 448, true},  {'2', 533, true},
};

TEST_F(Strips640x480, GratingStripHoldsSevenLabelledFields) {
    drawstrips();
    for (const Label& l : labels) {
        EXPECT_TRUE(glyphat(l.x, 302, l.text, 1, 15, 0));
        // A label at a field's left end keeps one black column before its grating; one at
        // the right end adjoins its grating and keeps two black columns after it.
        const std::vector<int> clear =
            l.leftend ? std::vector<int>{l.x + 8} : std::vector<int>{l.x + 8, l.x + 9};
        for (int x : clear)
            for (int y = 293; y <= 319; ++y)
                ASSERT_EQ(pixels().at(x, y), 0) << "beside '" << l.text << "' at " << x;
    }
    // The strip is black or white only, across the screen, rows 293 to 319.
    for (int x = 0; x <= maxx; ++x) {
        for (int y = 293; y <= 319; ++y) {
            const uint8_t p = pixels().at(x, y);
            ASSERT_TRUE(p == 0 || p == 15) << x << "," << y;
        }
        ASSERT_EQ(pixels().at(x, 292), untouched);
        ASSERT_EQ(pixels().at(x, 320), untouched);
    }
    // The fields' stripes: the left-hand field's first, the centre field's first, and the
    // right-hand field running to the screen edge.
    EXPECT_EQ(pixels().at(4, 310), 15);
    EXPECT_EQ(pixels().at(3, 310), 0);
    EXPECT_EQ(pixels().at(289, 310), 15);
    EXPECT_EQ(pixels().at(288, 310), 0);
    int rightmost = 0;
    for (int x = 0; x <= maxx; ++x)
        if (pixels().at(x, 310) == 15)
            rightmost = x;
    EXPECT_GT(rightmost, 630);
}

TEST_F(Strips640x480, LeaveColour15AndSolidWhiteFill) {
    drawstrips();
    line(0, 5, 10, 5);
    bar(0, 10, 7, 17);
    EXPECT_EQ(pixels().at(5, 5), 15);
    for (int y = 10; y <= 17; ++y)
        for (int x = 0; x <= 7; ++x)
            ASSERT_EQ(pixels().at(x, y), 15);
}

} // namespace
