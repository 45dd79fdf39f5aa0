// The live clock in the card's upper block, kept up to date until a key is pressed.
#pragma once

#include <cstdint>

// Draws value (0 to 99) as two digits in a field centred on x between rows y1 and y2, with the
// fill and colour in force.
void showdigits(int16_t x, int16_t y1, int16_t y2, int16_t value);

// Runs the clock until a keystroke waits, takes it, returns to text mode; the exit status 0.
int16_t runclock();
