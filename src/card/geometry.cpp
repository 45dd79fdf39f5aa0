#include "card/geometry.h"

#include "platform/graphics.h"

int16_t numcolors, bkcolor;
int16_t maxx, maxy, scrwidth, scrheight, midx, midy, halfmaxy;
int16_t xasp, yasp;
int16_t cardwidth, cardheight;
int16_t textscale, charw, charhalfh;

namespace {

constexpr int16_t greybackground = 8;
constexpr int16_t blackbackground = 0;
constexpr int16_t maxtextscale = 10;

void initcolours() {
    numcolors = to16(getmaxcolor() + 1);
    bkcolor = numcolors > 8 ? greybackground : blackbackground;
}

void initscreen() {
    maxx = getmaxx();
    scrwidth = to16(maxx + 1);
    midx = to16(scrwidth / 2);
    maxy = getmaxy();
    scrheight = to16(maxy + 1);
    halfmaxy = to16(maxy / 2);
    midy = to16(scrheight / 2);
}

// The card is 11:9 physically: it takes the full height of a screen that is at least that
// wide, else the full width.
void fitcard() {
    const int32_t a = int32_t{9} * scrwidth * xasp;
    const int32_t b = int32_t{11} * scrheight * yasp;
    if (a >= b) {
        cardheight = maxy;
        cardwidth = to16(int32_t{11} * maxy * yasp / (int32_t{9} * xasp));
    } else {
        cardwidth = maxx;
        cardheight = to16(int32_t{9} * maxx * xasp / (int32_t{11} * yasp));
    }
}

// The largest whole scale at which a unit holds a character cell with room around it:
// 12 pixels high and 16 wide per scale step.
void inittextscale() {
    textscale = to16(cardheight / 216);
    if (cardwidth / 352 < textscale)
        textscale = to16(cardwidth / 352);
    if (textscale < 1) {
        textscale = 1;
    } else if (textscale > maxtextscale) {
        textscale = maxtextscale;
    }
    charhalfh = to16(4 * textscale);
    charw = to16(8 * textscale);
}

// (t * whole - (t - num) * span) / (2 * t): the screen's centre plus (num/den - half) units.
int16_t mapcard(int16_t num, int16_t den, int16_t half, int16_t whole, int16_t span) {
    const int32_t t = int32_t{half} * den;
    return to16((t * whole - (t - num) * span) / (2 * t));
}

} // namespace

void initgeometry() {
    initcolours();
    initscreen();
    getaspectratio(&xasp, &yasp);
    fitcard();
    inittextscale();
    settextstyle(0, 0, textscale);
}

int16_t cardx(int16_t num, int16_t den) {
    return mapcard(num, den, 11, scrwidth, cardwidth);
}
int16_t cardx2(int16_t num, int16_t den) {
    return mapcard(num, den, 11, maxx, cardwidth);
}
int16_t cardy(int16_t num, int16_t den) {
    return mapcard(num, den, 9, scrheight, cardheight);
}
int16_t cardy2(int16_t num, int16_t den) {
    return mapcard(num, den, 9, maxy, cardheight);
}
