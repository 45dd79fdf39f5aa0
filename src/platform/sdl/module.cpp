// The window module's entry and its display back end: the window shows the graphics screen,
// its keys are the keyboard and SDL audio is the speaker. Waits happen here, in the window
// system's event wait, so the program sleeps while it has nothing to do and wakes at once
// for a key.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include <SDL.h>

#include "platform/run/key_codes.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/module_interface.h"
#include "platform/sdl/window.h"
#include "platform/sdl/x11.h"

namespace {

const sdl_module::HostServices* services = nullptr;
sdl_module::WindowSettings settings;
const raster::DeviceMode* open_mode = nullptr;
bool changed_at_last_present = true;
uint64_t drawing_calls_shown = 0;
// Set when the user closes the window: the run ends, so every wait from then on ends at once
// with a key.
bool closed_by_user = false;
// The sound device is opened once the first picture is on screen: finding and opening it
// (a sound server, or ALSA's search for a card) can take longer than SDL takes to show the
// window, and the card should not wait for it. A tone asked for before then starts when the
// device does.
bool sound_device_wanted = false;

bool open_display(const raster::DeviceMode& mode) {
    if (!sdl::window::open(mode, settings))
        return false;
    open_mode = &mode;
    closed_by_user = false;
    changed_at_last_present = true;
    sound_device_wanted = true;
    return true;
}

// For measurements (bench/window_latency.sh and the tests): with CRTCARD_FRAME_LOG naming a
// file, every new picture adds a line with two times of day in milliseconds since the epoch,
// when the program asked for it to be shown and when it was on screen, so that a script can
// see when the card appeared and how late each new second of the clock came.
std::FILE* frame_log = nullptr;

double time_of_day_ms() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_nsec) / 1e6;
}

void present() {
    if (open_mode == nullptr || closed_by_user)
        return;
    // Nothing drawn since the last look: the picture on screen is still right.
    const uint64_t drawing_calls = services->drawing_calls();
    if (drawing_calls == drawing_calls_shown && !changed_at_last_present) {
        changed_at_last_present = false;
        return;
    }
    drawing_calls_shown = drawing_calls;
    const double asked_ms = frame_log != nullptr ? time_of_day_ms() : 0;
    changed_at_last_present = sdl::window::show(services->surface());
    if (changed_at_last_present && frame_log != nullptr) {
        std::fprintf(frame_log, "%.3f %.3f\n", asked_ms, time_of_day_ms());
        std::fflush(frame_log);
    }
    if (changed_at_last_present && sound_device_wanted) {
        sound_device_wanted = false;
        sdl::audio::open(*services, settings.mute);
    }
}

void close_display() {
    sound_device_wanted = false;
    sdl::audio::close();
    sdl::window::close();
    open_mode = nullptr;
    SDL_Quit();
}

// What one event means for the program: a keystroke, or nothing.
std::optional<uint16_t> handle(const SDL_Event& event, bool& needs_redraw) {
    switch (event.type) {
    case SDL_QUIT:
        closed_by_user = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closed_by_user = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            needs_redraw = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN: {
        const sdl::keys::Translation key =
            sdl::keys::translate(event.key.keysym.sym, event.key.keysym.mod,
                                 {services->code_for_byte, services->function_key});
        switch (key.action) {
        case sdl::keys::Action::keystroke:
            return key.code;
        case sdl::keys::Action::toggle_fullscreen:
            sdl::window::toggle_fullscreen();
            break;
        // As Ctrl-C at the terminal, also where SIGINT is ignored: the run ends.
        case sdl::keys::Action::interrupt:
            services->interrupt();
            break;
        case sdl::keys::Action::none:
            break;
        }
        break;
    }
    default:
        break;
    }
    if (closed_by_user) {
        // Closing ends the run as a key would, and the melody stops at once.
        sdl::audio::set_frequency(0);
        return run::key_codes::escape;
    }
    return std::nullopt;
}

enum class Wait { event, nothing_came, look_again };

// SDL pumps the window system's events at least this often, also while nothing comes: the
// pump is where it keeps the screen saver away, which a test card on show wants.
constexpr Uint64 pump_interval_ms = 1000;
Uint64 last_pump_ms = 0;

bool take_queued(SDL_Event& event) {
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

// Takes the next event, waiting up to timeout_ms for one. SDL's own wait pumps the window
// system's events two or three times per call, at some tens of microseconds each; a loop
// that waits a hundred times a second would spend most of its time there. On X11 the window
// pumps only when the X server has sent something (or once a second).
Wait next_event(SDL_Event& event, std::chrono::microseconds timeout) {
    if (take_queued(event))
        return Wait::event;
    const std::optional<bool> window_events = sdl::x11::wait_for_events(timeout);
    if (!window_events) {
        // Not X11: SDL's own wait, in whole milliseconds.
        const auto timeout_ms = static_cast<int>((timeout.count() + 999) / 1000);
        const int got =
            timeout_ms > 0 ? SDL_WaitEventTimeout(&event, timeout_ms) : SDL_PollEvent(&event);
        return got != 0 ? Wait::event : (timeout_ms > 0 ? Wait::look_again : Wait::nothing_came);
    }
    const Uint64 now_ms = SDL_GetTicks64();
    if (!*window_events && now_ms - last_pump_ms < pump_interval_ms)
        return Wait::nothing_came;
    last_pump_ms = now_ms;
    SDL_PumpEvents();
    if (take_queued(event))
        return Wait::event;
    return *window_events ? Wait::look_again : Wait::nothing_came;
}

std::optional<uint16_t> wait_for_key(std::chrono::microseconds timeout) {
    if (closed_by_user)
        return run::key_codes::escape;
    sdl::audio::release_when_silent();
    // Timed to the microsecond: the melody's notes are made of dozens of waits each, and a
    // wait that ran on to the next whole millisecond would lengthen them audibly; the clock's
    // wait ends as its new second begins.
    const auto deadline =
        std::chrono::steady_clock::now() + std::max(timeout, std::chrono::microseconds(0));
    bool needs_redraw = false;
    std::optional<uint16_t> key;
    while (!key) {
        const auto left = std::max(std::chrono::duration_cast<std::chrono::microseconds>(
                                       deadline - std::chrono::steady_clock::now()),
                                   std::chrono::microseconds(0));
        // A window that was exposed or resized is drawn again before the wait goes on.
        if (needs_redraw && !closed_by_user) {
            sdl::window::redraw();
            needs_redraw = false;
        }
        SDL_Event event;
        const Wait outcome = next_event(event, left);
        if (outcome == Wait::event)
            key = handle(event, needs_redraw);
        else if (outcome == Wait::nothing_came)
            break;
        else if (left.count() == 0)
            break;
    }
    if (needs_redraw && !closed_by_user)
        sdl::window::redraw();
    return key;
}

bool closed() {
    return closed_by_user;
}

void set_frequency(int frequency_hz) {
    if (!closed_by_user)
        sdl::audio::set_frequency(frequency_hz);
}

const backend::Display window_display{
    .name = "window",
    .open = open_display,
    .present = present,
    .wait_for_key = wait_for_key,
    .closed = closed,
    .set_frequency = set_frequency,
    .close = close_display,
};

bool desktop_size(int display_index, int* width, int* height) {
    const std::optional<scaling::Size> size = sdl::window::desktop_size(display_index);
    if (!size || width == nullptr || height == nullptr)
        return false;
    *width = size->width;
    *height = size->height;
    return true;
}

const char* failure() {
    return sdl::window::failure().c_str();
}

const sdl_module::WindowModule module_table{&window_display, sdl::audio::silence, desktop_size,
                                            failure};

} // namespace

extern "C" const sdl_module::WindowModule*
crtcard_sdl_module(const sdl_module::HostServices* host_services,
                   const sdl_module::WindowSettings* window_settings) {
    if (host_services == nullptr || host_services->version != sdl_module::interface_version ||
        window_settings == nullptr)
        return nullptr;
    services = host_services;
    settings = *window_settings;
    sdl::x11::when_lost(host_services->window_lost);
    if (const char* path = std::getenv("CRTCARD_FRAME_LOG"))
        frame_log = std::fopen(path, "w");
    // The program's own handlers end the run on SIGINT, SIGTERM and SIGHUP; SDL's would turn
    // them into a quit event that a program in a delay would not see.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return &module_table;
}
