// The card's geometry: a raster of card units (22 by 18, physically 11:9: card/layout.h), as
// large as the screen allows and centred on it. initgeometry fixes the globals once; the mapping
// functions turn a card position num/den into a pixel coordinate.
#pragma once

#include <cstdint>

extern int16_t numcolors; // getmaxcolor() + 1
extern int16_t bkcolor;   // the card's background: 8 with more than 8 colours, else 0
extern int16_t maxx;      // largest x
extern int16_t maxy;      // largest y
extern int16_t scrwidth;  // maxx + 1
extern int16_t scrheight; // maxy + 1
extern int16_t midx;      // scrwidth / 2
extern int16_t midy;      // scrheight / 2
extern int16_t halfmaxy;  // maxy / 2
extern int16_t xasp;      // a pixel's width is to its height as xasp is to yasp
extern int16_t yasp;
extern int16_t cardwidth;  // span from the card's left edge to its right edge, in pixels
extern int16_t cardheight; // span from the card's top edge to its bottom edge, in pixels
extern int16_t textscale;  // character magnification, 1 to 10
extern int16_t charw;      // 8 * textscale, the width of a character cell
extern int16_t charhalfh;  // 4 * textscale, half the height of a character cell

void initgeometry();

// The card's values are 16-bit: one computed wider is narrowed with to16, and the size limits
// let through only screens at which no narrowing loses anything. A build that defines
// CRTCARD_CHECK_NARROWING (the fuzz targets') stops at once where one would.
inline int16_t to16(int32_t value) {
#ifdef CRTCARD_CHECK_NARROWING
    if (value < INT16_MIN || value > INT16_MAX)
        __builtin_trap();
#endif
    return static_cast<int16_t>(value);
}

// Left and top edges of filled areas map with cardx and cardy, right and bottom edges with
// cardx2 and cardy2.
int16_t cardx(int16_t num, int16_t den);
int16_t cardx2(int16_t num, int16_t den);
int16_t cardy(int16_t num, int16_t den);
int16_t cardy2(int16_t num, int16_t den);

// The radii of a circle of the given whole number of units about a card position, to the
// nearest pixel with halves going up, in 16-bit arithmetic all through (numerators too).
int16_t radiusx(int16_t units);
int16_t radiusy(int16_t units);
