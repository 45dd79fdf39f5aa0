// The ten-note start-up melody on the speaker.
#pragma once

#include <cstdint>

struct tonerow {
    int16_t frequency; // hertz
    int16_t duration;  // milliseconds of the counter; the tone sounds for about half of it
    int16_t step;      // milliseconds of each wait
};

constexpr int16_t tonecount = 10;
extern const tonerow tonetable[tonecount];

void playnote(int16_t freq, int16_t duration, int16_t step);
void playmelody();
