/*
 * Checks how the card is fitted to a screen and how positions on it become pixels. One group of
 * tests starts real graphics modes and compares the globals that are set once start_graphics
 * returns. The other starts no graphics: it writes the screen and card sizes into the same globals
 * through use_screen, then calls cardx, cardx2, cardy and cardy2, whose results depend on them.
 * Because that state is shared and stays set after a test, a mapping test has to call use_screen
 * before its first mapping call.
 */
#include <gtest/gtest.h>

#include "card/geometry.h"
#include "support/case_names.h"
#include "support/graphics_fixture.h"

namespace {

using test_support::PrintTo;

// The card's fit and text scale in real modes, read from the library.
struct FitCase {
    const char* name;
    // The pair handed to start_graphics. The rows fill this struct by position and the numbers
    // share one type, so a field inserted in the middle would shift the later values without a
    // compile error.
    int16_t driver, mode;
    int16_t cardwidth, cardheight, textscale, numcolors, bkcolor;
};

class GeometryFit : public testing::TestWithParam<FitCase> {};

TEST_P(GeometryFit, FitsTheCardToTheScreen) {
    const FitCase& c = GetParam();
    // A fatal assertion: if the mode does not start, the test ends here instead of comparing
    // globals that belong to no running mode.
    ASSERT_EQ(test_support::start_graphics(c.driver, c.mode), 0);
    EXPECT_EQ(cardwidth, c.cardwidth);
    EXPECT_EQ(cardheight, c.cardheight);
    EXPECT_EQ(textscale, c.textscale);
    // Character sizes are derived from the scale rather than listed per case: scale 2 gives a
    // width of 16 and a half height of 8.
    EXPECT_EQ(charw, 8 * c.textscale);
    EXPECT_EQ(charhalfh, 4 * c.textscale);
    EXPECT_EQ(numcolors, c.numcolors);
    EXPECT_EQ(bkcolor, c.bkcolor);
    test_support::stop_graphics();
}

// In these modes the height is the limit, so cardheight equals the last row, such as 479 of 480
// rows. The 1024x768 row is the one with a text scale above 1, and the two rows with fewer than 16
// colours expect background 0 instead of 8.
INSTANTIATE_TEST_SUITE_P(Modes, GeometryFit,
                         testing::Values(FitCase{"VgaHi640x480", 9, 2, 585, 479, 1, 16, 8},
                                         FitCase{"Ibm8514Hi1024x768", 6, 1, 937, 767, 2, 256, 8},
                                         FitCase{"HgcHi720x348", 7, 0, 658, 347, 1, 2, 0},
                                         FitCase{"CgaC1_320x200", 1, 1, 291, 199, 1, 4, 0}),
                         test_support::case_name);

// The mapping with the globals of a screen set directly, as the worked examples give them.
struct Screen {
    // Card sizes are distances between first and last pixel, not pixel counts: width 585 on
    // columns 0 to 639 leaves (639 - 585) / 2 = 27 on the left and ends at 27 + 585 = 612.
    int16_t maxx, maxy, cardwidth, cardheight;
};

// Sets the sizes only; text scale and colours keep whatever they held, so tests using this must
// not depend on them.
void use_screen(const Screen& s) {
    maxx = s.maxx;
    maxy = s.maxy;
    scrwidth = static_cast<int16_t>(s.maxx + 1);
    scrheight = static_cast<int16_t>(s.maxy + 1);
    cardwidth = s.cardwidth;
    cardheight = s.cardheight;
}

struct MappedCase {
    const char* name;
    Screen screen;
    // Expected columns at units 0, 1/2, 11 (the centre), 22 (the right edge) and -2 (left of the
    // card). An x2 prefix marks a result of cardx2, the others come from cardx.
    int16_t x0, x2_0, x_half, x11, x2_11, x2_22, x_minus2;
    // The same for rows, where 9 is the centre, 18 the bottom edge and -1 lies above the card.
    int16_t y0, y9, y2_9, y2_18, y_minus1;
};

class Mapping : public testing::TestWithParam<MappedCase> {};

TEST_P(Mapping, MapsCardPositionsToPixels) {
    const MappedCase& c = GetParam();
    use_screen(c.screen);
    EXPECT_EQ(cardx(0, 1), c.x0);
    EXPECT_EQ(cardx2(0, 1), c.x2_0);
    EXPECT_EQ(cardx(1, 2), c.x_half);
    EXPECT_EQ(cardx(11, 1), c.x11);
    EXPECT_EQ(cardx2(11, 1), c.x2_11);
    EXPECT_EQ(cardx2(22, 1), c.x2_22);
    // Negative results are expected to lose their fraction towards zero after a half is added: 27
    // - 2 * 585 / 22 = -26.18, plus 0.5 is -25.68, giving -25 and not the nearest pixel, -26.
    EXPECT_EQ(cardx(-2, 1), c.x_minus2);
    EXPECT_EQ(cardy(0, 1), c.y0);
    EXPECT_EQ(cardy(9, 1), c.y9);
    EXPECT_EQ(cardy2(9, 1), c.y2_9);
    EXPECT_EQ(cardy2(18, 1), c.y2_18);
    EXPECT_EQ(cardy(-1, 1), c.y_minus1);
}

// Exact halves separate the paired functions: at 640x200 the left edge is (639 - 486) / 2 = 76.5,
// so cardx gives 77 and cardx2 gives 76. The case as wide as the screen has the margin above and
// below instead: (479 - 392) / 2 = 43.5 puts the top at 44, and 435.5 puts the bottom at 435.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, Mapping,
                         testing::Values(MappedCase{"Screen640x480",
                                                    {639, 479, 585, 479},
                                                    27,
                                                    27,
                                                    40,
                                                    320,
                                                    319,
                                                    612,
                                                    -25,
                                                    0,
                                                    240,
                                                    239,
                                                    479,
                                                    -26},
                                         MappedCase{"Screen640x200",
                                                    {639, 199, 486, 199},
                                                    77,
                                                    76,
                                                    88,
                                                    320,
                                                    319,
                                                    562,
                                                    32,
                                                    0,
                                                    100,
                                                    99,
                                                    199,
                                                    -10},
                                         MappedCase{"CardAsWideAsTheScreen",
                                                    {639, 479, 639, 392},
                                                    0,
                                                    0,
                                                    15,
                                                    320,
                                                    319,
                                                    639,
                                                    -57,
                                                    44,
                                                    240,
                                                    239,
                                                    435,
                                                    22},
                                         MappedCase{"Screen1024x768",
                                                    {1023, 767, 937, 767},
                                                    43,
                                                    43,
                                                    64,
                                                    512,
                                                    511,
                                                    980,
                                                    -41,
                                                    0,
                                                    384,
                                                    383,
                                                    767,
                                                    -42}),
                         test_support::case_name);

TEST(Mapping, NeighbouringAreasMeetWithoutAGap) {
    use_screen({639, 479, 585, 479});
    // Steps of a sixteenth of a unit, from 4 units before the card to 4 past its right edge, so
    // positions off the card are covered too.
    for (int16_t num = -64; num <= 22 * 16 + 64; ++num) {
        const int dx = cardx(num, 16) - cardx2(num, 16);
        const int dy = cardy(num, 16) - cardy2(num, 16);
        // An area ends at cardx2 of a bound and the next begins at cardx of it. A difference of 1
        // makes them adjacent, as 319 and 320 at unit 11; 0 makes them share a pixel, as 27 at
        // unit 0. A 2 would leave a bare column between them.
        EXPECT_TRUE(dx == 0 || dx == 1) << num;
        EXPECT_TRUE(dy == 0 || dy == 1) << num;
    }
}

} // namespace
