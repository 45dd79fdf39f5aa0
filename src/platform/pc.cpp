// The PC services over the run's back end (backend.h): the video teletype writes to the
// console, the keyboard reads the key buffer, the speaker goes to the live sound and the
// recording, and time is the run's own time.
#include "platform/pc.h"

#include "platform/backend.h"
#include "platform/run/console.h"
#include "platform/run/keyboard.h"
#include "platform/run/time.h"
#include "platform/speaker/output.h"

namespace {

constexpr int16_t video_interrupt = 0x10;
constexpr uint8_t teletype_function = 0x0E;
// The lowest frequency that the speaker's timer can divide down to.
constexpr uint16_t lowest_frequency_hz = 19;
// Each poll of the keyboard in virtual time lets this much time pass, so a clock loop that
// polls without pause still sees the time of day move on.
constexpr int64_t virtual_poll_step_ms = 1;

// True while the program polls the keyboard: the last call of a PC service was a bioskey(1)
// that found no key.
bool polling = false;

void present_display() {
    if (const backend::Display* display = backend::current().display)
        if (display->present != nullptr)
            display->present();
}

// A display that the user closed ends the run: its waits end at once.
bool display_closed() {
    const backend::Display* display = backend::current().display;
    return display != nullptr && display->closed != nullptr && display->closed();
}

} // namespace

int16_t int86(int16_t intno, REGS* inregs, REGS* outregs) {
    polling = false;
    if (intno == video_interrupt && inregs->h.ah == teletype_function)
        run::console::write_byte(inregs->h.al);
    if (outregs != inregs)
        *outregs = *inregs;
    return static_cast<int16_t>(outregs->x.ax);
}

int16_t bioskey(int16_t cmd) {
    present_display();
    if (cmd == 1) {
        run::time::advance_virtual(virtual_poll_step_ms);
        // A loop that polls without pause, such as the clock, only needs to look again when
        // the time of day it shows has moved on to the next second or a key came: in a window
        // each poll after the loop's first sleeps until then, so the loop costs next to
        // nothing and each new second is drawn as soon as it begins. The first poll returns at
        // once, so that what the loop draws first is on screen at once.
        const bool waits = polling;
        polling = true;
        if (!run::keyboard::key_waiting() &&
            !(waits && run::keyboard::wait_in_display(run::time::until_next_second())))
            return 0;
        polling = false;
        // A waiting keystroke always reads as non-zero, even one whose code is 0.
        const uint16_t code = run::keyboard::peek_key();
        return code != 0 ? static_cast<int16_t>(code) : -1;
    }
    polling = false;
    return static_cast<int16_t>(run::keyboard::take_key());
}

void sound(uint16_t frequency) {
    polling = false;
    if (frequency < lowest_frequency_hz)
        return;
    speaker::output::set_frequency(frequency, run::time::now_ms());
}

void nosound() {
    polling = false;
    speaker::output::set_frequency(0, run::time::now_ms());
}

void delay(uint16_t milliseconds) {
    polling = false;
    if (run::time::is_virtual()) {
        present_display();
        run::time::advance_virtual(milliseconds);
        return;
    }
    // The wait counts from the call: the time the display takes to show the picture (the
    // first one opens the window) is part of it, so the melody's notes keep their lengths.
    const int64_t until_ms = run::time::now_ms() + milliseconds;
    present_display();
    for (int64_t left = until_ms - run::time::now_ms(); left > 0 && !display_closed();
         left = until_ms - run::time::now_ms())
        run::keyboard::wait_keeping_keys(static_cast<int>(left));
}

void gettime(timeofday* t) {
    const run::time::TimeOfDay now = run::time::time_of_day();
    t->ti_hour = static_cast<uint8_t>(now.hour);
    t->ti_min = static_cast<uint8_t>(now.minute);
    t->ti_sec = static_cast<uint8_t>(now.second);
    t->ti_hund = static_cast<uint8_t>(now.hundredths);
}
