// The window module's entry and its display back end: the window shows the graphics screen,
// its keys are the keyboard and SDL audio is the speaker. Waits happen here, in SDL's event
// wait, so the program sleeps while it has nothing to do and wakes at once for a key.
#include <csignal>
#include <optional>

#include <SDL.h>

#include "platform/sdl/audio.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/module_interface.h"
#include "platform/sdl/window.h"

namespace {

constexpr uint16_t escape_code = 0x011B;

// A poll of the keyboard (bioskey(1)) with nothing new on screen since the last one comes
// from a loop that waits for a key, such as the clock: it may sleep this long for an event.
// The loop then costs well under 1% of a core, and a picture it draws after the sleep is on
// screen at most this much later.
constexpr int idle_poll_ms = 8;

const sdl_module::HostServices* services = nullptr;
sdl_module::WindowSettings settings;
const raster::DeviceMode* open_mode = nullptr;
bool changed_at_last_present = true;
// Set when the user closes the window: the run ends, so every wait from then on ends at once
// with a key.
bool closed_by_user = false;

bool open_display(const raster::DeviceMode& mode) {
    if (!sdl::window::open(mode, settings))
        return false;
    open_mode = &mode;
    closed_by_user = false;
    services->end_waits(false);
    changed_at_last_present = true;
    sdl::audio::open(*services, settings.mute);
    return true;
}

void present() {
    if (open_mode == nullptr || closed_by_user)
        return;
    changed_at_last_present = sdl::window::show(services->surface());
}

void close_display() {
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
        // As Ctrl-C at the terminal: the program's own handler ends the run.
        case sdl::keys::Action::interrupt:
            std::raise(SIGINT);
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
        services->end_waits(true);
        return escape_code;
    }
    return std::nullopt;
}

std::optional<uint16_t> wait_for_key(int timeout_ms) {
    if (closed_by_user)
        return escape_code;
    int wait_ms = timeout_ms;
    if (wait_ms <= 0 && !changed_at_last_present)
        wait_ms = idle_poll_ms;
    const Uint64 deadline_ms = SDL_GetTicks64() + static_cast<Uint64>(wait_ms > 0 ? wait_ms : 0);
    bool needs_redraw = false;
    std::optional<uint16_t> key;
    for (;;) {
        const Uint64 now_ms = SDL_GetTicks64();
        SDL_Event event;
        const bool got =
            now_ms < deadline_ms
                ? SDL_WaitEventTimeout(&event, static_cast<int>(deadline_ms - now_ms)) != 0
                : SDL_PollEvent(&event) != 0;
        if (!got) {
            if (needs_redraw) {
                sdl::window::redraw();
                needs_redraw = false;
            }
            if (SDL_GetTicks64() >= deadline_ms)
                break;
            continue;
        }
        key = handle(event, needs_redraw);
        if (key)
            break;
    }
    if (needs_redraw && !closed_by_user)
        sdl::window::redraw();
    return key;
}

const host::display::Backend window_backend{"window", open_display, present, wait_for_key,
                                            close_display};

void set_frequency(int frequency_hz) {
    if (!closed_by_user)
        sdl::audio::set_frequency(frequency_hz);
}

const sdl_module::WindowModule module_table{&window_backend, set_frequency, sdl::audio::silence};

} // namespace

extern "C" const sdl_module::WindowModule*
crtcard_sdl_module(const sdl_module::HostServices* host_services,
                   const sdl_module::WindowSettings* window_settings) {
    if (host_services == nullptr || host_services->version != sdl_module::interface_version ||
        window_settings == nullptr)
        return nullptr;
    services = host_services;
    settings = *window_settings;
    // The program's own handlers end the run on SIGINT, SIGTERM and SIGHUP; SDL's would turn
    // them into a quit event that a program in a delay would not see.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return &module_table;
}
