// The last layer of the card: the centre blocks, the four corner targets, the colour steps,
// the centre box, the border and the adapter's name.
#include <cstdint>

#include "card/card.h"
#include "card/geometry.h"
#include "card/layout.h"
#include "main/run.h"
#include "platform/graphics.h"
#include "select/tables.h"

// One letter of the adapter's name at a time; outtextxy then draws exactly one character.
static char letterbuf[2] = {' ', '\0'};

// Left of the centre (3 to 8) and right of it (14 to 19), a black and a white block one
// above the other from row 8 to 10, each crossed by a line of the other colour. Each pair
// of lines meets on the centre row at the edge nearer the card centre.
static void drawcentreblocks() {
    int16_t left = cardx(3, 1);
    int16_t right = cardx(14, 1);
    setfillstyle(solidfill, black);
    bar(left, midy, cardx2(8, 1), cardy2(10, 1));
    bar(right, cardy(8, 1), cardx2(19, 1), halfmaxy);
    setcolor(white);
    line(left, cardy(10, 1), cardx(8, 1), midy);
    line(right, midy, cardx(19, 1), cardy(8, 1));
    setfillstyle(solidfill, white);
    bar(left, cardy(8, 1), cardx2(8, 1), halfmaxy);
    bar(right, midy, cardx2(19, 1), cardy2(10, 1));
    setcolor(black);
    line(left, cardy(8, 1), cardx(8, 1), midy);
    line(right, midy, cardx(19, 1), cardy(10, 1));
}

static void drawtargets() {
    for (const targetplace& t : cornertargets) {
        drawtarget(t.col, t.row);
    }
}

// numcolors / 2 steps of equal width covering stepsspan units, from one unit left of the card
// to one unit right of it; the upper band from row 4 to 6 shows the upper half of the colours
// and the lower band from 12 to 14 the lower half, both descending. An edge beyond the card
// moves to the screen's edge, so the outer steps also fill the margins.
static void drawcoloursteps() {
    int16_t h = numcolors / 2;
    for (int16_t i = 0; i < h; i++) {
        int16_t left = cardx(stepsspan * i + stepsleft * h, h);
        if (left < to16(maxx - cardwidth) / 2) {
            left = 0;
        }
        int16_t right = cardx2(stepsspan * (i + 1) + stepsleft * h, h);
        if (right > to16(maxx + cardwidth) / 2) {
            right = maxx;
        }
        setfillstyle(solidfill, numcolors - 1 - i);
        bar(left, cardy(upperstepsrow, 1), right, cardy2(upperstepsrow + stepsrows, 1));
        setfillstyle(solidfill, h - 1 - i);
        bar(left, cardy(lowerstepsrow, 1), right, cardy2(lowerstepsrow + stepsrows, 1));
    }
}

// A background-coloured box from 8 to 14 across and 8 to 10 down, with white marks: a line
// on the centre row from 10 to 12, vertical lines at 10, 11 and 12, and single pixels at 9
// and 13. The colour 15 set here also serves the border and the name.
static void drawcentrebox() {
    int16_t top = cardy(8, 1);
    int16_t bottom = cardy(10, 1);
    int16_t x = cardx(10, 1);
    setcolor(white);
    setfillstyle(solidfill, bkcolor);
    bar(cardx(8, 1), top, cardx2(14, 1), cardy2(10, 1));
    line(x, midy, cardx(12, 1), midy);
    line(midx, top, midx, bottom);
    line(x, top, x, bottom);
    line(cardx(12, 1), top, cardx(12, 1), bottom);
    putpixel(cardx(9, 1), midy, white);
    putpixel(cardx(13, 1), midy, white);
}

// Clockwise from the top left corner, along the screen's outermost pixels.
static void drawborder() {
    line(0, 0, maxx, 0);
    line(maxx, 0, maxx, maxy);
    line(maxx, maxy, 0, maxy);
    line(0, maxy, 0, 0);
}

// One letter in the middle of each unit of the card's top row, from the unit 4 to 5 on.
// A driver that no table row carries gets no name.
static void drawname() {
    const char* name = drivername(graphdriver);
    if (name == nullptr) {
        return;
    }
    for (int16_t k = 0; name[k] != '\0'; k++) {
        letterbuf[0] = name[k];
        outtextxy(cardx(2 * (namecol + k) + 1, 2) - charhalfh,
                  cardy(2 * namerow + 1, 2) - charhalfh, letterbuf);
    }
}

void drawcentre() {
    drawcentreblocks();
    drawtargets();
    drawcoloursteps();
    drawcentrebox();
    drawborder();
    drawname();
}

// A white disc of radius two units with a black rim, holding a black square two units on a
// side whose top third is a grating of cycle number 3 and bottom third one of 4, crossed by
// white centre lines; left of the square the black labels "3" and "4".
void drawtarget(int16_t col, int16_t row) {
    int16_t top = cardy(row - 1, 1);
    int16_t bottom = cardy2(row + 1, 1);
    int16_t left = cardx(col - 1, 1);
    int16_t right = cardx2(col + 1, 1);
    setcolor(black);
    setfillstyle(solidfill, white);
    fillellipse(cardx(col, 1), cardy(row, 1), radiusx(targetradius), radiusy(targetradius));
    setfillstyle(solidfill, black);
    bar(left, top, right, bottom);
    setcolor(white);
    line(cardx(col, 1), top, cardx(col, 1), bottom);
    line(left, cardy(row, 1), cardx(col + 1, 1), cardy(row, 1));
    setcolor(black);
    outtextxy(left - charw - 1, cardy(2 * row - 1, 2) - charhalfh, cyclelabels[targetupper]);
    drawgrating(left, top, right, cardy2(3 * row - 1, 3), targetupper);
    outtextxy(left - charw - 1, cardy(2 * row + 1, 2) - charhalfh, cyclelabels[targetlower]);
    drawgrating(left, cardy(3 * row + 1, 3), right, bottom, targetlower);
}
