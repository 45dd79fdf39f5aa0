// What a back end gives a run: console text, keys, showing the screen with its keys and the
// speaker, the time of day and waiting. Each is a function pointer in one small table that the
// start-up chooses once, before the program runs; the PC services (pc.cpp) and graphics
// start-up (graphics.cpp) call only through it, so a new back end plugs in by filling in a
// table, without a change to the program or the library. Drawing never goes through it: the
// drawing calls write the surface, and the display reads the surface when it shows it.
//
// The back ends:
//   platform/terminal  the Linux terminal, with the headless display (--png) or, through the
//                      start-up's loader, the window module's display
//   platform/sdl       the window module: a Display (the window, its keys, the speaker)
//   a browser page     the same table over the page's text screen, canvas and sound
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/raster/devices.h"

namespace backend {

// Showing graphics mode: the screen, the keys typed at it and the speaker heard with it. Its
// functions are called only on the program's thread.
struct Display {
    const char* name;
    // Starts showing a screen of this mode; false when it cannot be shown, and graphics
    // start-up then finds no hardware.
    bool (*open)(const raster::DeviceMode& mode);
    // Shows the screen (platform/screen.h) as it is now. Called whenever the program waits,
    // also outside graphics mode, where it does nothing. May be null.
    void (*present)();
    // Waits up to timeout (0: only looks) for the user while the screen stays shown, and
    // returns a keystroke's PC code when one came. Null for a display with no keys of its own:
    // then the console's keys (when piped in) and sleep serve graphics mode.
    std::optional<uint16_t> (*wait_for_key)(std::chrono::microseconds timeout);
    // True once the user closed the display (its window): the run ends as after a key, so
    // from then until the next open every wait ends at once. May be null.
    bool (*closed)();
    // The speaker's live sound: takes every change of frequency (0: silence) and never
    // blocks. Null for a silent display.
    void (*set_frequency)(int frequency_hz);
    // Leaves graphics mode: the console is the text screen again.
    void (*close)();
};

struct Backend {
    const char* name;

    // ---- console text ----
    // One byte of the video teletype, written as it is (CR and LF as a teletype takes them)
    // before the call returns, so that console text and key reads keep their order.
    void (*write_console)(uint8_t byte);

    // ---- keys at the console ----
    // Waits up to timeout_ms (0: only looks, negative: as long as it takes) for one keystroke
    // and returns its PC code, or nullopt when none came in time. Once the input has ended it
    // returns Esc at once, for ever: nothing waits on input that cannot give more.
    std::optional<uint16_t> (*read_key)(int timeout_ms);
    // True when the keys come from a person at the console; false when they were piped in,
    // and then they also reach a graphics mode whose display has no keys of its own.
    bool (*keys_typed)();
    // True once read_key found the input ended and so returns Esc of its own.
    bool (*keys_ended)();

    // ---- showing the screen ----
    // Null: no display, so graphics start-up finds no hardware.
    const Display* display;

    // ---- time ----
    // A clock that never goes back, in nanoseconds from any start: the run's own time.
    int64_t (*steady_ns)();
    // The wall clock, in nanoseconds since the epoch, and the local time of day at one of its
    // readings, in milliseconds after midnight. The second may read the time zone, so it is
    // called only when a time of day is shown.
    int64_t (*wall_ns)();
    int64_t (*local_ms_of_day)(int64_t wall_ns);

    // ---- waiting ----
    // Waits this long where no display waits instead: in text mode, or with a display that
    // has no keys of its own.
    void (*sleep)(std::chrono::microseconds duration);
};

// The back end of the run, copied. Until one is chosen, and after reset_for_tests, the run has
// none: console text goes nowhere, the input has ended (every read gives Esc), no display can be
// shown, and time is the system's.
void use(const Backend& chosen);
const Backend& current();

// The table of no back end, for a test to start from and replace a few entries of.
const Backend& none();
void reset_for_tests();

} // namespace backend
