// The fixed elements of the test card, drawn once in this order; later ones paint over
// earlier ones.
#pragma once

#include <cstdint>

// The colours the card draws its black and white in, and the solid fill style.
constexpr int16_t black = 0;
constexpr int16_t white = 15;
constexpr int16_t solidfill = 1;

void drawframe();  // background, circle, blocks and grid
void drawstrips(); // grey scale and frequency gratings
void drawbands();  // black-and-white bars, colour bars and palette ramp
void drawcentre(); // centre blocks, corner targets, colour steps, centre box, border, name

// One frequency grating field: a black box from (x1, y1) to (x2, y2), both included, with
// white stripes repeating every cardwidth / (55 * n) pixels.
void drawgrating(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t n);

// One corner target of radius 2 units centred on the whole card position (col, row).
void drawtarget(int16_t col, int16_t row);

void drawcard();
