#include "live/melody.h"

#include "platform/pc.h"

// clang-format off
const tonerow tonetable[tonecount] = {
    {330, 833,  69},
    {392, 833,  69},
    {494, 833,  69},
    {392, 833,  69},
    {440, 1666, 69},
    {392, 833,  69},
    {370, 833,  69},
    {494, 1666, 69},
    {440, 1666, 69},
    {330, 1666, 69},
};
// clang-format on

// The counter moves on by two steps for each wait of one step, so a note sounds for about
// half of its duration; the last wait is cut so that the counter lands on the duration.
void playnote(int16_t freq, int16_t duration, int16_t step) {
    for (int16_t t = 0; t < duration; t = static_cast<int16_t>(t + 2 * step)) {
        sound(static_cast<uint16_t>(freq));
        if (t + step > duration) {
            delay(static_cast<uint16_t>(duration - t));
        } else {
            delay(static_cast<uint16_t>(step));
        }
    }
    nosound();
}

void playmelody() {
    for (const tonerow& row : tonetable)
        playnote(row.frequency, row.duration, row.step);
}
