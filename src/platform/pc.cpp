// The PC services over the host back ends: the video teletype writes to the console, the
// keyboard reads the key buffer, the speaker goes to the live audio and the recording, and
// time is the run's own time.
#include "platform/pc.h"

#include "platform/host/console.h"
#include "platform/host/display.h"
#include "platform/host/keyboard.h"
#include "platform/host/run_time.h"
#include "platform/host/speaker_output.h"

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
    if (const host::display::Backend* display = host::display::current())
        if (display->present != nullptr)
            display->present();
}

} // namespace

int16_t int86(int16_t intno, REGS* inregs, REGS* outregs) {
    polling = false;
    if (intno == video_interrupt && inregs->h.ah == teletype_function)
        host::console::write_byte(inregs->h.al);
    if (outregs != inregs)
        *outregs = *inregs;
    return static_cast<int16_t>(outregs->x.ax);
}

int16_t bioskey(int16_t cmd) {
    present_display();
    if (cmd == 1) {
        host::run_time::advance_virtual(virtual_poll_step_ms);
        // A loop that polls without pause, such as the clock, only needs to look again when
        // the time of day it shows has moved on to the next second or a key came: in a window
        // each poll after the loop's first sleeps until then, so the loop costs next to
        // nothing and each new second is drawn as soon as it begins. The first poll returns at
        // once, so that what the loop draws first is on screen at once.
        const bool waits = polling;
        polling = true;
        if (!host::keyboard::key_waiting() &&
            !(waits && host::keyboard::wait_in_display(host::run_time::until_next_second())))
            return 0;
        polling = false;
        // A waiting keystroke always reads as non-zero, even one whose code is 0.
        const uint16_t code = host::keyboard::peek_key();
        return code != 0 ? static_cast<int16_t>(code) : -1;
    }
    polling = false;
    return static_cast<int16_t>(host::keyboard::take_key());
}

void sound(uint16_t frequency) {
    polling = false;
    if (frequency < lowest_frequency_hz)
        return;
    host::speaker_output::set_frequency(frequency, host::run_time::now_ms());
}

void nosound() {
    polling = false;
    host::speaker_output::set_frequency(0, host::run_time::now_ms());
}

void delay(uint16_t milliseconds) {
    polling = false;
    if (host::run_time::is_virtual()) {
        present_display();
        host::run_time::advance_virtual(milliseconds);
        return;
    }
    // The wait counts from the call: the time the display takes to show the picture (the
    // first one opens the window) is part of it, so the melody's notes keep their lengths.
    const int64_t until_ms = host::run_time::now_ms() + milliseconds;
    present_display();
    // A window that the user closed ends the run: its waits end at once.
    for (int64_t left = milliseconds; left > 0 && !host::display::waits_ended();
         left = until_ms - host::run_time::now_ms())
        host::keyboard::wait_keeping_keys(static_cast<int>(left));
}

void gettime(timeofday* t) {
    const host::run_time::TimeOfDay now = host::run_time::time_of_day();
    t->ti_hour = static_cast<uint8_t>(now.hour);
    t->ti_min = static_cast<uint8_t>(now.minute);
    t->ti_sec = static_cast<uint8_t>(now.second);
    t->ti_hund = static_cast<uint8_t>(now.hundredths);
}
