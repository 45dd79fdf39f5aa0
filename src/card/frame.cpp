// The card's first layer: background, the large circle, three background-coloured blocks and
// the grid of whole units over the whole screen.
#include "card/card.h"
#include "card/geometry.h"
#include "card/layout.h"
#include "platform/graphics.h"

namespace {

void drawbackground() {
    setfillstyle(solidfill, bkcolor);
    bar(0, 0, maxx, maxy);
}

// A white disc of radius 8 units with a one-pixel black rim.
void drawcircle() {
    setcolor(black);
    setfillstyle(solidfill, white);
    fillellipse(midx, midy, radiusx(circleradius), radiusy(circleradius));
}

// The first block holds the clock.
void drawblocks() {
    setfillstyle(solidfill, bkcolor);
    bar(cardx(clockleft, 1), cardy(clockrow, 1), cardx2(clockright, 1), cardy2(clockrow + 1, 1));
    bar(cardx(9, 1), cardy(3, 2), cardx2(13, 1), cardy2(5, 2));
    bar(cardx(9, 1), cardy(31, 2), cardx2(13, 1), cardy2(33, 2));
}

// Lines on whole units from the first one at or right of x = 0; the last one drawn lies
// just beyond the screen and leaves no mark. The first index's product is 16-bit.
void drawverticalgrid() {
    const auto product = to16(halfacross * to16(maxx - cardwidth));
    int16_t k = to16(-(product / cardwidth));
    int16_t x;
    do {
        x = cardx(k, 1);
        line(x, 0, x, maxy);
        ++k;
    } while (x <= maxx);
}

void drawhorizontalgrid() {
    const auto product = to16(halfdown * to16(maxy - cardheight));
    int16_t k = to16(-(product / cardheight));
    int16_t y;
    do {
        y = cardy(k, 1);
        line(0, y, maxx, y);
        ++k;
    } while (y <= maxy);
}

} // namespace

void drawframe() {
    setlinestyle(0, 0, 1);
    drawbackground();
    drawcircle();
    drawblocks();
    setcolor(white);
    drawverticalgrid();
    drawhorizontalgrid();
}
