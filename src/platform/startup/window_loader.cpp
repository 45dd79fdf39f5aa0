#include "platform/startup/window_loader.h"

#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "platform/host/display.h"
#include "platform/host/key_codes.h"
#include "platform/host/speaker_output.h"
#include "platform/host/square_wave.h"
#include "platform/raster/devices.h"
#include "platform/screen.h"
#include "platform/sdl/module_interface.h"
#include "platform/startup/module_files.h"

namespace startup::window_loader {

namespace {

host::WindowSettings window_settings;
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
    host::key_codes::code_for_byte,
    host::key_codes::function_key,
    host::speaker::generate,
    host::speaker::block_dc,
    host::display::end_waits,
    interrupt,
    window_lost,
};

// Why no window could be shown, once graphics start-up found none.
std::string window_failure;

const sdl_module::WindowModule* load_window_module(std::string& failure) {
    std::string path, error;
    void* handle = module_files::open(sdl_module::file_name, path, error);
    if (handle == nullptr) {
        failure = path.empty() ? "the window module cannot be found: " + error
                               : "the window module cannot be loaded: " + error;
        return nullptr;
    }
    // The module stays loaded until the process ends: its window and audio thread may
    // outlive any point where unloading would be safe.
    const auto entry =
        reinterpret_cast<sdl_module::EntryFunction>(dlsym(handle, sdl_module::entry_name));
    const sdl_module::WindowModule* module =
        entry != nullptr ? entry(&window_services, &window_settings) : nullptr;
    if (module == nullptr)
        failure = "the window module " + path + " is not the one built with this program";
    return module;
}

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
        window_module = load_window_module(failure);
    return window_module;
}

// The back end chosen at start-up: graphics start-up loads the module, hands over to the
// module's own back end, and opens the window through it.
bool open_window(const raster::DeviceMode& mode) {
    const sdl_module::WindowModule* module = loaded_window_module(window_failure);
    if (module == nullptr)
        return false;
    host::display::select(module->backend);
    host::speaker_output::set_live_output(module->set_frequency);
    if (module->backend->open(mode))
        return true;
    window_failure = std::string("no window can be shown: ") + module->failure();
    return false;
}

void close_nothing() {}

const host::display::Backend window_loader{"window", open_window, nullptr, nullptr, close_nothing};

} // namespace

void set_endings(const Endings& run_endings) {
    endings = run_endings;
}

void use_window(const host::WindowSettings& settings) {
    // Before the module is loaded: it takes its copy of the settings then.
    window_settings = settings;
    host::display::select(&window_loader);
}

bool desktop_size(const host::WindowSettings& settings, int& width, int& height) {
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
