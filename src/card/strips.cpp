// The grey-scale strip between card rows 6 and 7 and the grating strip between rows 11 and
// 12, both black across the whole screen width, and drawgrating, which draws one grating
// field here and in the corner targets.
#include <cstdint>

#include "card/card.h"
#include "card/geometry.h"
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

// A black strip one unit high, from card row 11 to 12, holding seven gratings with cycle
// numbers 2, 3, 4, 5, 4, 3, 2 from left to right, the finest in the middle. The fields are
// drawn from the centre outwards, each label before its grating.
static void drawgratings() {
    int16_t top = cardy(11, 1);
    int16_t bottom = cardy2(12, 1);
    int16_t ty = to16(top + bottom + 1) / 2 - charhalfh;
    setfillstyle(1, 0);
    bar(0, top, maxx, bottom);
    leftlabelfield(cardx(47, 5), top, bottom, ty, "5", cardx2(63, 5), 5);
    rightlabelfield(cardx2(47, 5), top, bottom, ty, "4", cardx(31, 5), 4);
    leftlabelfield(cardx(63, 5), top, bottom, ty, "4", cardx2(79, 5), 4);
    rightlabelfield(cardx2(31, 5), top, bottom, ty, "3", cardx(3, 1), 3);
    leftlabelfield(cardx(79, 5), top, bottom, ty, "3", cardx2(19, 1), 3);
    rightlabelfield(cardx2(3, 1), top, bottom, ty, "2", 0, 2);
    leftlabelfield(cardx(19, 1), top, bottom, ty, "2", maxx, 2);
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
