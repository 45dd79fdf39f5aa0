// Three horizontal bands: the black-and-white bars from card row 14 to 15, the colour bars
// from 7 to 8 and the palette ramp from 10 to 11.
#include <cstdint>

#include "card/card.h"
#include "card/geometry.h"
#include "card/layout.h"
#include "main/run.h"
#include "platform/graphics.h"
#include "select/tables.h"

// White bars from 4 to 5 and 17 to 18 and in the screen margins, black from the card's edges
// to 4 and from 18, six black unit bars from 6 to 17, and a white line along the lower edge.
// The gaps between the bars show the large circle and the grid beneath.
static void drawbwbars(int16_t top, int16_t bottom) {
    const int16_t cardleft = to16(scrwidth - cardwidth) / 2;
    const int16_t cardright = to16(maxx + cardwidth) / 2;
    setfillstyle(solidfill, white);
    bar(0, top, cardleft, bottom);
    bar(cardright, top, maxx, bottom);
    bar(cardx(4, 1), top, cardx2(5, 1), bottom);
    bar(cardx(17, 1), top, cardx2(18, 1), bottom);
    setfillstyle(solidfill, black);
    bar(cardleft, top, cardx2(4, 1), bottom);
    bar(cardx(18, 1), top, cardright, bottom);
    for (int16_t i = 0; i <= 10; i += 2) {
        bar(cardx(i + 6, 1), top, cardx2(i + 7, 1), bottom);
    }
    // Still in the white that the grating strip left.
    line(0, cardy(15, 1), maxx, cardy(15, 1));
}

// Where the large circle cuts the bars 5 to 6 and 16 to 17, their colours are swapped
// outside it: black fill in the gap 5 to 6, then an arc along the circle closing off the bar
// 16 to 17 and a white fill in it. Both fills stop at white only; the circle's black rim is
// filled over.
static void swapoutsidecircle(int16_t bottom) {
    floodfill(cardx(5, 1) + 1, bottom - 1, white);
    ellipse(midx, midy, 312, 319, radiusx(circleradius), radiusy(circleradius));
    setfillstyle(solidfill, white);
    floodfill(cardx2(17, 1) - 1, bottom - 1, white);
}

static void drawbwband() {
    int16_t top = cardy(14, 1);
    int16_t bottom = cardy2(15, 1);
    drawbwbars(top, bottom);
    swapoutsidecircle(bottom);
}

// One colour bar, with a fill call of its own even where the colour does not change.
static void colourbar(int16_t colour, int16_t left, int16_t right, int16_t top, int16_t bottom) {
    setfillstyle(solidfill, colour);
    bar(left, top, right, bottom);
}

// 32 half-unit bars: alternating A and B from 3 to 8, blue and A from 8 to 14, C and D from
// 14 to 19. Modes with few colours get substitutes from the low colour numbers.
static void drawcolourbars() {
    int16_t top = cardy(colourbarsrow, 1);
    int16_t bottom = cardy2(colourbarsrow + 1, 1);
    int16_t a = numcolors > 14 ? 14 : 3;
    int16_t b = numcolors > 4 ? 4 : 2;
    int16_t c = numcolors > 9 ? 9 : 1;
    int16_t d = numcolors > 12 ? 12 : 2;
    for (int16_t i = 0; i <= 4; i++) {
        colourbar(a, cardx(i + 3, 1), cardx2(2 * i + 7, 2), top, bottom);
        colourbar(b, cardx(2 * i + 7, 2), cardx2(i + 4, 1), top, bottom);
        colourbar(c, cardx(i + 14, 1), cardx2(2 * i + 29, 2), top, bottom);
        colourbar(d, cardx(2 * i + 29, 2), cardx2(i + 15, 1), top, bottom);
    }
    for (int16_t i = 0; i <= 5; i++) {
        colourbar(1, cardx(i + 8, 1), cardx2(2 * i + 17, 2), top, bottom);
        colourbar(a, cardx(2 * i + 17, 2), cardx2(i + 9, 1), top, bottom);
    }
}

// 256 bars of 1/16 unit from 3 to 19, bar m in colour m rotated left by three bits. The
// VGA and 8514 drivers get all eight bits, whatever their colour count; the others keep the
// bits below their colour count.
static void drawramp() {
    int16_t mask = (graphdriver == vgadriver || graphdriver == ibm8514driver) ? 255 : numcolors - 1;
    const int16_t den = rampunit;
    const int16_t first = rampleft * den;
    for (int16_t m = 0; m < rampbars; m++) {
        int16_t colour = ((m >> 5) | (m << 3)) & mask;
        setfillstyle(solidfill, colour);
        bar(cardx(rampbarwidth * m + first, den), cardy(ramprow, 1),
            cardx2(rampbarwidth * (m + 1) + first, den), cardy2(ramprow + 1, 1));
    }
}

void drawbands() {
    drawbwband();
    drawcolourbars();
    drawramp();
}
