// What passes between the program and the window module (crtcard_sdl.so), which the start-up
// loads with dlopen only when a window is wanted, so that a headless run never loads SDL.
//
// The module calls nothing of the program by name: everything it needs from the program comes
// in the HostServices table, and everything it offers goes back in the WindowModule table.
// Both sides are built from the same sources at the same time; the version number only guards
// against a stale module left beside a newer program.
#pragma once

#include <cstdint>
#include <span>

#include "platform/backend.h"
#include "platform/command_line/window_settings.h"
#include "platform/raster/surface.h"
#include "platform/speaker/square_wave.h"

namespace sdl_module {

constexpr int interface_version = 5;

// The file next to the program's own binary, and the symbol the start-up looks up in it.
constexpr const char* file_name = "crtcard_sdl.so";
constexpr const char* entry_name = "crtcard_sdl_module";

// The window's settings, handed over when the module is loaded.
using Phosphor = command_line::Phosphor;
using WindowSettings = command_line::WindowSettings;

struct HostServices {
    int version;
    // The screen as the graphics library holds it now.
    const raster::Surface& (*surface)();
    // Counts the calls that may have changed the surface: unchanged, nothing was drawn.
    uint64_t (*drawing_calls)();
    // PC codes of the US layout: a typed character, and F1..F12.
    uint16_t (*code_for_byte)(uint8_t byte);
    uint16_t (*function_key)(int number);
    // The speaker's square wave and the live output's DC blocker.
    void (*generate)(speaker::SquareWave& state, int frequency_hz, int sample_rate_hz,
                     int16_t amplitude, std::span<int16_t> out);
    void (*block_dc)(speaker::DcBlocker& state, std::span<int16_t> samples);
    // Ctrl-C in the window: ends the run as SIGINT does at the terminal, also when SIGINT was
    // inherited as ignored. Does not return.
    void (*interrupt)();
    // The connection to the window system was lost (the server went away or dropped the
    // window): ends the run with what it has written and a message naming cause. Does not
    // return.
    void (*window_lost)(const char* cause);
};

struct WindowModule {
    // The window, its keys and the speaker's live sound, as the back end's display.
    const backend::Display* display;
    // Silences the speaker at once. Async-signal-safe, for the signal handlers.
    void (*silence)();
    // The size in physical pixels of the display that a window with this display number is
    // shown on, for a mode of the display's own size; false when no display can be shown.
    // Starts SDL's video, which stays up for the window.
    bool (*desktop_size)(int display_index, int* width, int* height);
    // After the back end's open or desktop_size failed: why, in one line, in the window
    // system's words where it gave any.
    const char* (*failure)();
};

using EntryFunction = const WindowModule* (*)(const HostServices* services,
                                              const WindowSettings* settings);

} // namespace sdl_module

// The module's one exported symbol (the module hides all others). nullptr when the versions
// disagree.
extern "C" __attribute__((visibility("default"))) const sdl_module::WindowModule*
crtcard_sdl_module(const sdl_module::HostServices* services,
                   const sdl_module::WindowSettings* settings);
