/*
 * Polls the time of day until a key waits and redraws just the fields whose value changed.
 * runclock sets the fill and text colour once, and showdigits relies on both.
 */
#include "live/clock.h"

#include "card/geometry.h"
#include "card/layout.h"
#include "platform/graphics.h"
#include "platform/pc.h"

namespace {

constexpr int16_t nofield = 99; // no time of day has it, so the first pass draws every field

char digits[3];

struct reading {
    int16_t hour, minute, second;
};

} // namespace

void showdigits(int16_t x, int16_t y1, int16_t y2, int16_t value) {
    digits[0] = static_cast<char>('0' + value / 10);
    digits[1] = static_cast<char>('0' + value % 10);
    digits[2] = '\0';
    // Paints over the old digits, which would otherwise show through the new ones.
    bar(to16(x - charw), y1, to16(x + charw), y2);
    outtextxy(to16(x - charw), to16((y1 + y2 + 1) / 2 - charhalfh), digits);
}

int16_t runclock() {
    setfillstyle(1, bkcolor);
    setcolor(15);
    // One pixel inside the block at top and bottom, so that refilling a field spares the
    // horizontal grid lines.
    const int16_t y1 = to16(cardy(clockrow, 1) + 1);
    const int16_t y2 = to16(cardy2(clockrow + 1, 1) - 1);
    reading previous{nofield, nofield, nofield};
    while (bioskey(1) == 0) {
        timeofday now{};
        gettime(&now);
        const reading current{now.ti_hour, now.ti_min, now.ti_sec};
        if (current.hour != previous.hour)
            showdigits(midx, y1, y2, current.hour);
        if (current.minute != previous.minute)
            showdigits(cardx(13, 1), y1, y2, current.minute);
        if (current.second != previous.second)
            showdigits(cardx(15, 1), y1, y2, current.second);
        previous = current;
    }
    // bioskey(1) only looked, so the waiting key is taken here.
    bioskey(0);
    restorecrtmode();
    return 0;
}
