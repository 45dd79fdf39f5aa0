// The card's layout: the units it is measured in, how large they must be for its text, and
// where the parts lie that others read besides the drawing. The drawing takes these numbers
// from here, the size limits (sizes/size_limits.h) follow the card's arithmetic through them
// and the reference card for --measure finds its parts by them, so that one edit here moves a
// part everywhere. Positions are card units, num/den of a unit; this header holds only
// constants and includes nothing of the program's.
#pragma once

#include <cstdint>

// ---- units ----

// The card is a raster of units, physically square, so it is 11:9; a position maps from the
// screen's centre, half the units each way.
inline constexpr int16_t unitsacross = 22;
inline constexpr int16_t unitsdown = 18;
inline constexpr int16_t halfacross = unitsacross / 2;
inline constexpr int16_t halfdown = unitsdown / 2;

// The text: the 8 by 8 font's cell, magnified by the largest whole scale (1 to maxtextscale)
// at which a unit holds a cell with room around it, textunitwidth by textunitheight pixels
// per scale step.
inline constexpr int16_t charcell = 8;
inline constexpr int16_t textunitwidth = 16;
inline constexpr int16_t textunitheight = 12;
inline constexpr int16_t maxtextscale = 10;

struct cardposition {
    int16_t num, den;
};

// ---- the grating strip ----

// A black strip across the whole screen from row gratingrow to the next, holding seven
// grating fields side by side. Field i lies between gratingbounds[i] and gratingbounds[i + 1];
// the first and last bounds are the card's edges, and the outer fields run on to the screen's.
inline constexpr int16_t gratingrow = 11;
inline constexpr int16_t gratingcount = 7;
inline constexpr cardposition gratingbounds[gratingcount + 1] = {
    {0, 1}, {3, 1}, {31, 5}, {47, 5}, {63, 5}, {79, 5}, {19, 1}, {22, 1},
};

// The label, the field's cycle number, sits at the field's left or right end.
inline constexpr int16_t labelleft = 0;
inline constexpr int16_t labelright = 1;

// The fields in drawing order, from the centre outwards.
struct gratingfield {
    int16_t field;     // from the left, 0 to gratingcount - 1
    int16_t labelside; // labelleft or labelright
    int16_t cycles;    // 2.5 * cycles stripes a unit; 2 to 9, its label one digit
};
inline constexpr gratingfield gratingfields[gratingcount] = {
    {3, labelleft, 5}, // the finest, in the middle
    {2, labelright, 4}, {4, labelleft, 4},  {1, labelright, 3},
    {5, labelleft, 3},  {0, labelright, 2}, // from the screen's left edge
    {6, labelleft, 2},                      // to the screen's right edge
};

// ---- the corner targets ----

// Discs of targetradius units about these whole positions, each holding two gratings, the
// upper of targetupper cycles and the lower of targetlower, labelled at their left.
struct targetplace {
    int16_t col, row;
};
inline constexpr int16_t targetcount = 4;
inline constexpr targetplace cornertargets[targetcount] = {
    {2, 2},
    {2, 16},
    {20, 2},
    {20, 16},
};
inline constexpr int16_t targetradius = 2;
inline constexpr int16_t targetupper = 3;
inline constexpr int16_t targetlower = 4;

// ---- the rest that the reference card reads ----

// The large white circle about the centre.
inline constexpr int16_t circleradius = 8;

// The background-coloured block that holds the clock, from column clockleft to clockright
// and from row clockrow to the next.
inline constexpr int16_t clockleft = 6;
inline constexpr int16_t clockright = 16;
inline constexpr int16_t clockrow = 3;

// The adapter's name, one letter in the middle of each unit of row namerow from column
// namecol on, the longest (IBM8514) longestname letters.
inline constexpr int16_t namecol = 4;
inline constexpr int16_t namerow = 0;
inline constexpr int16_t longestname = 7;

// The bands of solid colours: the colour steps above and below the centre, two rows each,
// and the colour bars, one row.
inline constexpr int16_t upperstepsrow = 4;
inline constexpr int16_t lowerstepsrow = 12;
inline constexpr int16_t stepsrows = 2;
inline constexpr int16_t colourbarsrow = 7;

// The colour steps lie side by side across stepsspan units from column stepsleft (one unit
// left of the card) on, numcolors / 2 of equal width in each band.
inline constexpr int16_t stepsleft = -1;
inline constexpr int16_t stepsspan = 24;

// The palette ramp: rampbars bars side by side across row ramprow from column rampleft on,
// each rampbarwidth rampunits wide (rampunit of them to a card unit).
inline constexpr int16_t rampbars = 256;
inline constexpr int16_t rampunit = 256;
inline constexpr int16_t rampbarwidth = 16;
inline constexpr int16_t rampleft = 3;
inline constexpr int16_t ramprow = 10;

// The one-character labels, by cycle number.
inline constexpr const char* cyclelabels[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
