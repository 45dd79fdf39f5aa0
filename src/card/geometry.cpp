#include "card/geometry.h"

#include "card/layout.h"
#include "platform/graphics.h"

int16_t numcolors, bkcolor;
int16_t maxx, maxy, scrwidth, scrheight, midx, midy, halfmaxy;
int16_t xasp, yasp;
int16_t cardwidth, cardheight;
int16_t textscale, charw, charhalfh;

namespace {

constexpr int16_t greybackground = 8;
constexpr int16_t blackbackground = 0;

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

// The card is 11:9 physically (halfacross to halfdown): it takes the full height of a screen
// that is at least that wide, else the full width.
void fitcard() {
    const int32_t a = int32_t{halfdown} * scrwidth * xasp;
    const int32_t b = int32_t{halfacross} * scrheight * yasp;
    if (a >= b) {
        cardheight = maxy;
        cardwidth = to16(int32_t{halfacross} * maxy * yasp / (int32_t{halfdown} * xasp));
    } else {
        cardwidth = maxx;
        cardheight = to16(int32_t{halfdown} * maxx * xasp / (int32_t{halfacross} * yasp));
    }
}

// The largest whole scale at which a unit holds a character cell with room around it:
// textunitheight pixels high and textunitwidth wide per scale step.
void inittextscale() {
    textscale = to16(cardheight / (unitsdown * textunitheight));
    if (cardwidth / (unitsacross * textunitwidth) < textscale)
        textscale = to16(cardwidth / (unitsacross * textunitwidth));
    if (textscale < 1) {
        textscale = 1;
    } else if (textscale > maxtextscale) {
        textscale = maxtextscale;
    }
    charhalfh = to16(charcell / 2 * textscale);
    charw = to16(charcell * textscale);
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
    return mapcard(num, den, halfacross, scrwidth, cardwidth);
}
int16_t cardx2(int16_t num, int16_t den) {
    return mapcard(num, den, halfacross, maxx, cardwidth);
}
int16_t cardy(int16_t num, int16_t den) {
    return mapcard(num, den, halfdown, scrheight, cardheight);
}
int16_t cardy2(int16_t num, int16_t den) {
    return mapcard(num, den, halfdown, maxy, cardheight);
}

int16_t radiusx(int16_t units) {
    return to16(to16(units * cardwidth + halfacross) / unitsacross);
}

int16_t radiusy(int16_t units) {
    return to16(to16(units * cardheight + halfdown) / unitsdown);
}
