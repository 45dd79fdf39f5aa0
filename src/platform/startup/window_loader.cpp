#include "platform/startup/window_loader.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/backend.h"
#include "platform/raster/devices.h"
#include "platform/run/key_codes.h"
#include "platform/screen.h"
#include "platform/sdl/module_interface.h"
#include "platform/speaker/square_wave.h"
#include "platform/startup/module_loader.h"
#include "platform/terminal/terminal_backend.h"

namespace startup::window_loader {

namespace {

command_line::WindowSettings window_settings;
// Read by the signal handler.
const sdl_module::WindowModule* volatile window_module = nullptr;

Endings endings{};

void interrupt() {
    if (endings.interrupt != nullptr)
        endings.interrupt();
    _exit(130);
}

void window_lost(const char* cause) {
    if (endings.window_lost != nullptr)
        endings.window_lost(cause);
    _exit(3);
}

const sdl_module::HostServices window_services{
    sdl_module::interface_version,
    screen::surface,
    screen::drawing_calls,
    run::key_codes::code_for_byte,
    run::key_codes::function_key,
    speaker::generate,
    speaker::block_dc,
    interrupt,
    window_lost,
};

// Why no window could be shown, once graphics start-up found none.
std::string window_failure;

// The module, loaded on first use; nullptr, with failure saying why, when it is missing or
// there is nothing to show a window on.
const sdl_module::WindowModule* loaded_window_module(std::string& failure) {
    // Without a desktop to show it on there is no window, unless SDL is told which video
    // driver to use (such as kmsdrm on a text console).
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("SDL_VIDEODRIVER") == nullptr) {
        failure = "no display is named: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    if (window_module == nullptr)
        window_module = module_loader::load<sdl_module::WindowModule>(
            "window", sdl_module::file_name, sdl_module::entry_name, failure, &window_services,
            static_cast<const command_line::WindowSettings*>(&window_settings));
    return window_module;
}

// The display of the back end chosen at start-up: graphics start-up loads the module and opens
// the window through it; from then on each call goes to the module's own display.
const backend::Display* module_display() {
    const sdl_module::WindowModule* module = window_module;
    return module != nullptr ? module->display : nullptr;
}

bool open_window(const raster::DeviceMode& mode) {
    const sdl_module::WindowModule* module = loaded_window_module(window_failure);
    if (module == nullptr)
        return false;
    if (module->display->open(mode))
        return true;
    window_failure = std::string("no window can be shown: ") + module->failure();
    return false;
}

void present_window() {
    if (const backend::Display* display = module_display())
        display->present();
}

std::optional<uint16_t> window_key(std::chrono::microseconds timeout) {
    const backend::Display* display = module_display();
    return display != nullptr ? display->wait_for_key(timeout) : std::nullopt;
}

bool window_closed() {
    const backend::Display* display = module_display();
    return display != nullptr && display->closed();
}

void window_sound(int frequency_hz) {
    if (const backend::Display* display = module_display())
        display->set_frequency(frequency_hz);
}

void close_window() {
    if (const backend::Display* display = module_display())
        display->close();
}

const backend::Display window_display{
    .name = "window",
    .open = open_window,
    .present = present_window,
    .wait_for_key = window_key,
    .closed = window_closed,
    .set_frequency = window_sound,
    .close = close_window,
};

} // namespace

void set_endings(const Endings& run_endings) {
    endings = run_endings;
}

void use_window(const command_line::WindowSettings& settings) {
    // Before the module is loaded: it takes its copy of the settings then.
    window_settings = settings;
    backend::use(terminal::backend_with(&window_display));
}

bool desktop_size(const command_line::WindowSettings& settings, int& width, int& height) {
    // Before the module is loaded: it takes its copy of the settings then.
    window_settings = settings;
    std::string failure; // said by graphics start-up, which fails the same way
    const sdl_module::WindowModule* module = loaded_window_module(failure);
    return module != nullptr && module->desktop_size(settings.display_index, &width, &height);
}

const std::string& failure() {
    return window_failure;
}

// The window closes with the process.
void silence() {
    if (const sdl_module::WindowModule* module = window_module)
        module->silence();
}

} // namespace startup::window_loader
