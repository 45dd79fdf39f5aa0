// The grey-scale strip between card rows 6 and 7 and the grating strip (its place and fields
// in card/layout.h), both black across the whole screen width, and drawgrating, which draws
// one grating field here and in the corner targets.
#include <cstdint>

#include "card/card.h"
#include "card/geometry.h"
#include "card/layout.h"
#include "platform/graphics.h"

// Sixteen fill patterns whose share of set pixels rises from 1/16 to 16/16. Each is a 4 by 4
// cell repeated twice each way; pattern i sets i + 1 of the cell's 16 pixels. Byte r is
// pixel row r, bit 7 the leftmost pixel. Each comment draws the rows 0 to 3 of the cell,
// set pixels as #.
static const uint8_t grayshades[16][8] = {
    {0x00, 0x44, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00}, // 0  .... .#.. .... ....
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}, // 1  #... .... ..#. ....
    {0x88, 0x22, 0x44, 0x00, 0x88, 0x22, 0x44, 0x00}, // 2  #... ..#. .#.. ....
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00}, // 3  #.#. .... #.#. ....
    {0xAA, 0x00, 0x55, 0x88, 0xAA, 0x00, 0x55, 0x88}, // 4  #.#. .... .#.# #...
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11}, // 5  #.#. .#.. #.#. ...#
    {0x99, 0x22, 0x55, 0xAA, 0x99, 0x22, 0x55, 0xAA}, // 6  #..# ..#. .#.# #.#.
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, // 7  #.#. .#.# #.#. .#.#
    {0x66, 0xDD, 0xAA, 0x55, 0x66, 0xDD, 0xAA, 0x55}, // 8  .##. ##.# #.#. .#.#
    {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE}, // 9  .#.# #.## .#.# ###.
    {0x55, 0xFF, 0xAA, 0x77, 0x55, 0xFF, 0xAA, 0x77}, // 10 .#.# #### #.#. .###
    {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF}, // 11 .#.# #### .#.# ####
    {0x77, 0xDD, 0xBB, 0xFF, 0x77, 0xDD, 0xBB, 0xFF}, // 12 .### ##.# #.## ####
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}, // 13 .### #### ##.# ####
    {0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xBB, 0xFF, 0xFF}, // 14 #### #.## #### ####
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // 15 #### #### #### ####
};

// A black strip one unit high, from card row 6 to 7, holding sixteen bars of 9/8 unit from
// unit 2 to unit 20, sparsest at the left. In modes without colour 15 the patterns are
// refused and the bars come out black on black.
static void drawgrayscale() {
    int16_t top = cardy(6, 1);
    int16_t bottom = cardy2(7, 1);
    setfillstyle(1, 0);
    bar(0, top, maxx, bottom);
    for (int16_t i = 0; i < 16; i++) {
        setfillpattern(grayshades[i], 15);
        bar(cardx(18 * i + 32, 16), top, cardx2(18 * i + 50, 16), bottom);
    }
}

// A field labelled at its left end: the label's cell starts one column right of the anchor a
// and one black column separates it from the grating.
static void leftlabelfield(int16_t a, int16_t top, int16_t bottom, int16_t ty, const char* label,
                           int16_t x2, int16_t n) {
    setcolor(15);
    outtextxy(a + 1, ty, label);
    drawgrating(a + charw + 2, top, x2, bottom, n);
}

// A field labelled at its right end: the label's cell ends two columns left of the anchor a
// and adjoins the grating.
static void rightlabelfield(int16_t a, int16_t top, int16_t bottom, int16_t ty, const char* label,
                            int16_t x1, int16_t n) {
    setcolor(15);
    outtextxy(a - charw - 1, ty, label);
    drawgrating(x1, top, a - charw - 2, bottom, n);
}

// The strip's black row across the whole screen width, then its fields from the centre
// outwards, each label before its grating. A label at a field's left end is anchored at the
// field's left bound, mapped with cardx; one at its right end at the right bound, mapped with
// cardx2. The grating runs from beside its label to the field's other bound, mapped with the
// other function, or to the screen's edge for the outermost fields.
static void drawgratings() {
    int16_t top = cardy(gratingrow, 1);
    int16_t bottom = cardy2(gratingrow + 1, 1);
    int16_t ty = to16(top + bottom + 1) / 2 - charhalfh;
    setfillstyle(1, 0);
    bar(0, top, maxx, bottom);
    for (const gratingfield& f : gratingfields) {
        const cardposition& left = gratingbounds[f.field];
        const cardposition& right = gratingbounds[f.field + 1];
        const char* label = cyclelabels[f.cycles];
        if (f.labelside == labelleft) {
            int16_t x2 = f.field == gratingcount - 1 ? maxx : cardx2(right.num, right.den);
            leftlabelfield(cardx(left.num, left.den), top, bottom, ty, label, x2, f.cycles);
        } else {
            int16_t x1 = f.field == 0 ? 0 : cardx(left.num, left.den);
            rightlabelfield(cardx2(right.num, right.den), top, bottom, ty, label, x1, f.cycles);
        }
    }
}

void drawstrips() {
    drawgrayscale();
    drawgratings();
}

// The card width holds 110 * n cells; the right half of every odd cell is a white stripe, so
// the pattern repeats every cardwidth / (55 * n) pixels and starts with a cell and a half of
// black. count is the number of whole cells between x1 and x2, which keeps every stripe
// inside the field. Left edges round up and right edges down; a stripe narrower than a pixel
// comes out with its corners swapped, which bar fills as two columns.
void drawgrating(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t n) {
    setfillstyle(1, 0);
    bar(x1, y1, x2, y2);
    int16_t count = to16((int32_t{x2} - x1) * n * 110 / cardwidth);
    int32_t d = int32_t{220} * n;
    setfillstyle(1, 15);
    for (int16_t s = 1; s < count; s += 2) {
        int32_t right = (x1 * d + (2 * int32_t{s} + 2) * cardwidth) / d;
        int32_t left = (x1 * d + (2 * int32_t{s} + 1) * cardwidth + d - 1) / d;
        bar(to16(left), y1, to16(right), y2);
    }
}
