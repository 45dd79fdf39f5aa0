// The card's middle and corners on a 640x480 screen and others: the colour steps, the corner
// targets, the centre blocks and box, and the adapter's name. Sections:
//   colour steps          - the steps down the palette across the whole width
//   corner targets        - the four targets: discs, squares, gratings and labels
//   centre blocks and box - the crossed blocks, the centre box, the border
//   adapter name          - one letter a unit in the top row
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "card/card.h"
#include "card/geometry.h"
#include "main/entry.h"
#include "platform/graphics.h"
#include "support/card_screen.h"
#include "support/case_names.h"
#include "support/graphics_fixture.h"
#include "support/pixel_runs.h"

namespace {

using test_support::PrintTo;

using test_support::ColourRun;
using test_support::glyphat;
using test_support::paintscreen;
using test_support::pixels;
using test_support::runs;

// A colour that drawtarget never uses, so that untouched pixels can be told apart.
constexpr uint8_t untouched = 7;

// The rows of column x between y1 and y2 whose pixel has colour c.
std::vector<int> rowsofcolour(int x, int y1, int y2, int c) {
    std::vector<int> out;
    for (int y = y1; y <= y2; ++y)
        if (pixels().at(x, y) == c)
            out.push_back(y);
    return out;
}

::testing::AssertionResult drawwholecard(int16_t driver, int16_t mode) {
    if (test_support::start_graphics(driver, mode) != 0)
        return ::testing::AssertionFailure() << "no graphics for " << driver << "/" << mode;
    drawcard();
    return ::testing::AssertionSuccess();
}

class Card640x480 : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(drawwholecard(9, 2)); }
    void TearDown() override { test_support::stop_graphics(); }
};

// ---- colour steps ----

struct StepCase {
    const char* name;
    int16_t driver, mode;
    int upperfirst, upperlast; // colours from left to right, descending by one
    int lowerfirst, lowerlast;
    std::vector<int> starts; // where each step begins on the screen; empty: not checked
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourSteps : public testing::TestWithParam<StepCase> {
  protected:
    void TearDown() override { test_support::stop_graphics(); }
};

// Scanned between the border's columns: the first step fills the left margin from x = 1 on
// and the last one the right margin up to maxx - 1.
TEST_P(ColourSteps, DescendAcrossTheWholeWidth) {
    const StepCase& p = GetParam();
    ASSERT_TRUE(drawwholecard(p.driver, p.mode));
    struct Band {
        int y, first, last;
    };
    for (const Band& band : {Band{(cardy(4, 1) + cardy2(6, 1)) / 2, p.upperfirst, p.upperlast},
                             Band{(cardy(12, 1) + cardy2(14, 1)) / 2, p.lowerfirst, p.lowerlast}}) {
        const std::vector<ColourRun> row = runs(band.y, 1, maxx - 1);
        std::vector<int> got, starts;
        for (const ColourRun& r : row) {
            got.push_back(r.colour);
            starts.push_back(r.first);
        }
        std::vector<int> want;
        for (int c = band.first; c >= band.last; --c)
            want.push_back(c);
        EXPECT_EQ(got, want) << "row " << band.y;
        EXPECT_EQ(row.back().last, maxx - 1);
        if (!p.starts.empty()) {
            EXPECT_EQ(starts, p.starts) << "row " << band.y;
        }
    }
}

// With 256 colours the first six steps all begin left of the card, so the sixth covers the
// other five: the bands start with colours 250 and 122.
// clang-format off
const StepCase stepcases[] = {
    {"CgaHiTwo",  1, 4,  1,   1,   0,   0, {1}},
    {"Ega64Four", 4, 1,  3,   2,   1,   0, {1, 320}},
    {"Vga16",     9, 2, 15,   8,   7,   0, {1, 80, 160, 240, 320, 399, 479, 559}},
    {"Ibm8514Hi", 6, 1, 250, 128, 122,  0, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ByColourCount, ColourSteps, testing::ValuesIn(stepcases),
                         test_support::case_name);

TEST_F(Card640x480, ColourStepsCoverRows4To6And12To14) {
    // Column 300 lies in the fourth step: colours 12 and 4.
    for (int y = 106; y <= 159; ++y)
        ASSERT_EQ(pixels().at(300, y), 12) << y;
    for (int y = 319; y <= 372; ++y)
        ASSERT_EQ(pixels().at(300, y), 4) << y;
    EXPECT_NE(pixels().at(300, 105), 12);
    EXPECT_NE(pixels().at(300, 160), 12);
    EXPECT_NE(pixels().at(300, 318), 4);
    EXPECT_NE(pixels().at(300, 373), 4);
}

// ---- corner targets ----

class Target640x480 : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(test_support::start_graphics(9, 2), 0);
        paintscreen(untouched);
        drawtarget(2, 2);
    }
    void TearDown() override { test_support::stop_graphics(); }
};

// The target at (2, 2) at 640x480: disc centred on (80, 53), square from (54, 27) to
// (106, 79), its thirds ending at rows 44 and 61.
TEST_F(Target640x480, WhiteDiscAroundTheSquare) {
    for (int x : {30, 44, 53, 107, 120, 130})
        EXPECT_EQ(pixels().at(x, 53), 15) << x;
    for (int y : {3, 20, 26, 80, 95, 103})
        EXPECT_EQ(pixels().at(80, y), 15) << y;
}

struct DiscCase {
    const char* name;
    int16_t driver, mode;
    int cx, cy, rx, ry; // the target at (2, 2)
};

void PrintTo(const DiscCase& c, std::ostream* os) {
    *os << c.name;
}

class TargetDisc : public testing::TestWithParam<DiscCase> {
  protected:
    void TearDown() override { test_support::stop_graphics(); }
};

// The rim is black and one pixel wide, two units from the centre each way, to the nearest
// pixel.
TEST_P(TargetDisc, RimTwoUnitsFromTheCentre) {
    const DiscCase& p = GetParam();
    ASSERT_EQ(test_support::start_graphics(p.driver, p.mode), 0);
    paintscreen(untouched);
    drawtarget(2, 2);
    EXPECT_EQ(pixels().at(p.cx - p.rx, p.cy), 0);
    EXPECT_EQ(pixels().at(p.cx - p.rx - 1, p.cy), untouched);
    EXPECT_EQ(pixels().at(p.cx - p.rx + 1, p.cy), 15);
    EXPECT_EQ(pixels().at(p.cx + p.rx, p.cy), 0);
    EXPECT_EQ(pixels().at(p.cx + p.rx + 1, p.cy), untouched);
    EXPECT_EQ(pixels().at(p.cx, p.cy - p.ry), 0);
    EXPECT_EQ(pixels().at(p.cx, p.cy + p.ry), 0);
    EXPECT_EQ(pixels().at(p.cx, p.cy + p.ry + 1), untouched);
    EXPECT_EQ(pixels().at(p.cx, p.cy + p.ry - 1), 15);
}

// On EGA's 640x350 the vertical radius, 38.8 pixels, rounds up to 39.
// clang-format off
const DiscCase disccases[] = {
    {"Vga",       9, 2,  80, 53, 53, 53},
    {"Ega",       3, 1,  81, 39, 53, 39},
    {"Ibm8514Hi", 6, 1, 128, 85, 85, 85},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ByMode, TargetDisc, testing::ValuesIn(disccases), test_support::case_name);

TEST_F(Target640x480, MiddleThirdIsBlackCrossedByWhiteCentreLines) {
    for (int y = 45; y <= 61; ++y)
        for (int x = 54; x <= 106; ++x)
            ASSERT_EQ(pixels().at(x, y), x == 80 || y == 53 ? 15 : 0) << x << "," << y;
}

TEST_F(Target640x480, TopAndBottomThirdsAreGratings) {
    // The same gratings drawn on their own further down the screen.
    drawgrating(54, 300, 106, 300, 3);
    drawgrating(54, 310, 106, 310, 4);
    for (int x = 54; x <= 106; ++x) {
        for (int y = 27; y <= 44; ++y)
            ASSERT_EQ(pixels().at(x, y), pixels().at(x, 300));
        for (int y = 62; y <= 79; ++y)
            ASSERT_EQ(pixels().at(x, y), pixels().at(x, 310));
    }
    EXPECT_EQ(pixels().at(53, 30), 15);
    EXPECT_EQ(pixels().at(107, 30), 15);
}

TEST_F(Target640x480, LabelsLeftOfTheSquareInBlack) {
    EXPECT_TRUE(glyphat(45, 36, '3', 1, 0, 15));
    EXPECT_TRUE(glyphat(45, 63, '4', 1, 0, 15));
    // The column between the labels and the square stays white.
    for (int y = 36; y <= 70; ++y)
        EXPECT_EQ(pixels().at(53, y), 15) << y;
}

TEST_F(Target640x480, LeavesBlackLinesAndSolidWhiteFill) {
    line(200, 400, 210, 400);
    bar(220, 400, 227, 407);
    EXPECT_EQ(pixels().at(205, 400), 0);
    for (int y = 400; y <= 407; ++y)
        for (int x = 220; x <= 227; ++x)
            ASSERT_EQ(pixels().at(x, y), 15);
}

struct TargetPlace {
    int col, row;
    int cx, cy;                   // centre
    int left, top, right, bottom; // the square
    int label3y, label4y;
};

// clang-format off
const TargetPlace targetplaces[] = {
    { 2,  2,  80,  53,  54,  27, 106,  79,  36,  63},
    { 2, 16,  80, 426,  54, 399, 106, 452, 408, 435},
    {20,  2, 559,  53, 532,  27, 585,  79,  36,  63},
    {20, 16, 559, 426, 532, 399, 585, 452, 408, 435},
};
// clang-format on

TEST_F(Card640x480, FourCornerTargets) {
    for (const TargetPlace& t : targetplaces) {
        SCOPED_TRACE(testing::Message() << "target (" << t.col << ", " << t.row << ")");
        EXPECT_EQ(pixels().at(t.cx, t.cy), 15);
        EXPECT_EQ(pixels().at(t.left, t.cy - 3), 0);
        EXPECT_EQ(pixels().at(t.right, t.cy + 3), 0);
        EXPECT_EQ(pixels().at(t.left, t.cy), 15);
        EXPECT_EQ(pixels().at(t.cx, t.cy - 3), 15);
        // The disc around the square, and the free column before it.
        EXPECT_EQ(pixels().at(t.left - 1, t.cy - 3), 15);
        EXPECT_EQ(pixels().at(t.right + 2, t.cy - 3), 15);
        EXPECT_EQ(pixels().at(t.cx, t.top - 2), 15);
        EXPECT_EQ(pixels().at(t.cx, t.bottom + 2), 15);
        EXPECT_TRUE(glyphat(t.left - 9, t.label3y, '3', 1, 0, 15));
        EXPECT_TRUE(glyphat(t.left - 9, t.label4y, '4', 1, 0, 15));
    }
}

// ---- centre blocks and box ----

// The left blocks span columns 107 to 239, the right ones 399 to 532 (the box covers 399);
// the upper blocks rows 213 to 239, the lower ones 240 to 266.
TEST_F(Card640x480, CentreBlocksAreCrossedCornerToCorner) {
    struct Block {
        int x1, x2, y1, y2;
        int colour, line;
        bool descending; // the line runs down to the right
    };
    const Block blocks[] = {
        {110, 230, 213, 239, 15, 0, true},  // left, upper
        {110, 230, 240, 266, 0, 15, false}, // left, lower
        {410, 525, 213, 239, 0, 15, false}, // right, upper
        {410, 525, 240, 266, 15, 0, true},  // right, lower
    };
    for (const Block& b : blocks) {
        int previous = b.descending ? b.y1 : b.y2;
        for (int x = b.x1; x <= b.x2; ++x) {
            const std::vector<int> line = rowsofcolour(x, b.y1, b.y2, b.line);
            ASSERT_EQ(line.size(), 1u) << "column " << x;
            ASSERT_EQ(rowsofcolour(x, b.y1, b.y2, b.colour).size(),
                      static_cast<size_t>(b.y2 - b.y1));
            if (b.descending)
                ASSERT_GE(line[0], previous);
            else
                ASSERT_LE(line[0], previous);
            previous = line[0];
        }
    }
    // The lines start and end on the blocks' corners.
    EXPECT_EQ(pixels().at(107, 213), 0);
    EXPECT_EQ(pixels().at(107, 266), 15);
    EXPECT_EQ(pixels().at(532, 213), 15);
    EXPECT_EQ(pixels().at(532, 266), 0);
    // Outside the blocks the background shows.
    EXPECT_EQ(pixels().at(106, 220), 8);
    EXPECT_EQ(pixels().at(533, 220), 8);
}

TEST_F(Card640x480, CentreBoxHoldsWhiteMarks) {
    for (int y = 213; y <= 266; ++y) {
        for (int x = 240; x <= 399; ++x) {
            const bool mark = x == 293 || x == 320 || x == 346 ||
                              (y == 240 && (x == 266 || (x >= 293 && x <= 346) || x == 373));
            ASSERT_EQ(pixels().at(x, y), mark ? 15 : 8) << x << "," << y;
        }
    }
}

TEST_F(Card640x480, BorderOnTheOutermostPixels) {
    for (int x = 0; x <= 639; ++x) {
        ASSERT_EQ(pixels().at(x, 0), 15) << x;
        ASSERT_EQ(pixels().at(x, 479), 15) << x;
    }
    for (int y = 0; y <= 479; ++y) {
        ASSERT_EQ(pixels().at(0, y), 15) << y;
        ASSERT_EQ(pixels().at(639, y), 15) << y;
    }
}

TEST_F(Card640x480, LeavesWhiteLinesAndBackgroundFill) {
    line(300, 170, 310, 170);
    bar(300, 175, 307, 182);
    EXPECT_EQ(pixels().at(305, 170), 15);
    for (int y = 175; y <= 182; ++y)
        for (int x = 300; x <= 307; ++x)
            ASSERT_EQ(pixels().at(x, y), 8);
}

// ---- adapter name ----

struct NameCase {
    const char* name;
    int16_t driver, mode;
    int scale, y;
    std::vector<int> xs; // each letter's cell
    const char* letters;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class AdapterName : public testing::TestWithParam<NameCase> {
  protected:
    void TearDown() override { test_support::stop_graphics(); }
};

TEST_P(AdapterName, OneLetterPerUnitInTheTopRow) {
    const NameCase& p = GetParam();
    ASSERT_TRUE(drawwholecard(p.driver, p.mode));
    ASSERT_EQ(p.xs.size(), std::string(p.letters).size());
    for (size_t k = 0; k < p.xs.size(); ++k)
        EXPECT_TRUE(glyphat(p.xs[k], p.y, p.letters[k], p.scale, 15, 8));
}

// clang-format off
const NameCase namecases[] = {
    {"Vga",       9, 2, 1,  9, {143, 169, 196}, "VGA"},
    {"Ibm8514Hi", 6, 1, 2, 13, {227, 269, 312, 354, 397, 440, 482}, "IBM8514"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ByDriver, AdapterName, testing::ValuesIn(namecases),
                         test_support::case_name);

// A driver number that no table row carries gets no name, and nothing else changes.
TEST(AdapterNameMissing, NoLettersAndTheRestUnchanged) {
    ASSERT_EQ(test_support::start_graphics(9, 2), 0);
    drawcard();
    const raster::Surface named = pixels();

    ASSERT_EQ(test_support::start_graphics(9, 2), 0);
    drawframe();
    drawstrips();
    drawbands();
    graphdriver = 11;
    drawcentre();
    const raster::Surface& unnamed = pixels();

    const int cells[] = {143, 169, 196};
    for (int y = 0; y <= 479; ++y) {
        for (int x = 0; x <= 639; ++x) {
            bool incell = false;
            for (int cx : cells)
                incell = incell || (x >= cx && x < cx + 8 && y >= 9 && y < 17);
            const uint8_t want = incell ? 8 : named.at(x, y);
            ASSERT_EQ(unnamed.at(x, y), want) << x << "," << y;
        }
    }
    // The named card did draw letters there.
    int lit = 0;
    for (int cx : cells)
        for (int y = 9; y < 17; ++y)
            for (int x = cx; x < cx + 8; ++x)
                lit += named.at(x, y) == 15;
    EXPECT_GT(lit, 0);
    test_support::stop_graphics();
}

} // namespace
