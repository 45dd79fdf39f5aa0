// The process start-up: takes its own options, sets up the host back ends, runs the program's
// entry routine and hands its status to the system.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/host/display.h"
#include "platform/host/headless_display.h"
#include "platform/host/key_codes.h"
#include "platform/host/keyboard.h"
#include "platform/host/options.h"
#include "platform/host/output_file.h"
#include "platform/host/run_time.h"
#include "platform/host/size_limits.h"
#include "platform/host/speaker_output.h"
#include "platform/host/square_wave.h"
#include "platform/host/terminal.h"
#include "platform/pc.h"
#include "platform/raster/devices.h"
#include "platform/screen.h"
#include "platform/sdl/module_interface.h"

namespace {

constexpr int status_usage = 2;
constexpr int status_output_failed = 1;

std::optional<host::OutputFile> png_file;
std::optional<host::OutputFile> wav_file;

// ---- the window ----
//
// Without --png the screen is shown in a window. The window module, and with it SDL, is
// loaded only when graphics mode starts, so that a run that never leaves text mode (a menu
// ended with ESC, a bad name) starts as fast as a headless one. When the module or a display
// is missing, graphics start-up finds no hardware, as with no back end at all.

sdl_module::WindowSettings window_settings;
// Read by the signal handler.
const sdl_module::WindowModule* volatile window_module = nullptr;

const sdl_module::HostServices window_services{
    sdl_module::interface_version, screen::surface,
    screen::drawing_calls,         host::key_codes::code_for_byte,
    host::key_codes::function_key, host::speaker::generate,
    host::speaker::block_dc,       host::display::end_waits,
};

// The module sits next to the program's binary.
std::string window_module_path() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return sdl_module::file_name;
    const std::string binary(path, static_cast<size_t>(length));
    return binary.substr(0, binary.rfind('/') + 1) + sdl_module::file_name;
}

const sdl_module::WindowModule* load_window_module() {
    void* handle = dlopen(window_module_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    // The module stays loaded until the process ends: its window and audio thread may
    // outlive any point where unloading would be safe.
    const auto entry =
        reinterpret_cast<sdl_module::EntryFunction>(dlsym(handle, sdl_module::entry_name));
    return entry != nullptr ? entry(&window_services, &window_settings) : nullptr;
}

// The module, loaded on first use; nullptr when it is missing or there is nothing to show a
// window on.
const sdl_module::WindowModule* loaded_window_module() {
    // Without a desktop to show it on there is no window, unless SDL is told which video
    // driver to use (such as kmsdrm on a text console).
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("SDL_VIDEODRIVER") == nullptr)
        return nullptr;
    if (window_module == nullptr)
        window_module = load_window_module();
    return window_module;
}

// The back end chosen at start-up: graphics start-up loads the module, hands over to the
// module's own back end, and opens the window through it.
bool open_window(const raster::DeviceMode& mode) {
    const sdl_module::WindowModule* module = loaded_window_module();
    if (module == nullptr)
        return false;
    host::display::select(module->backend);
    host::speaker_output::set_live_output(module->set_frequency);
    return module->backend->open(mode);
}

void close_nothing() {}

const host::display::Backend window_loader{"window", open_window, nullptr, nullptr, close_nothing};

void use_window(const host::Options& options) {
    // Before the module is loaded: it takes its copy of the settings then.
    window_settings = options.window;
    host::display::select(&window_loader);
}

// Runs from a signal handler: only async-signal-safe work. The window closes with the
// process.
void emergency_cleanup() {
    if (const sdl_module::WindowModule* module = window_module)
        module->silence();
    host::OutputFile::emergency_cleanup();
}

// A standard descriptor that the caller left closed is opened on /dev/null: otherwise the next
// file the run opens (the terminal, a picture) would take its number, and console text or
// keys would go to the wrong place. A closed input then reads as ended input.
void keep_standard_descriptors_taken() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void complain(const std::string& message) {
    std::fprintf(stderr, "crtcard: %s\n", message.c_str());
}

// ---- the size of VGA's default mode ----

// Word 2 is the mode word, after an adapter name or ASK; the program ignores further words.
bool names_a_mode(const host::Options& options) {
    return options.words.size() > 2;
}

// --size, already checked against the card's limits, gives VGA's default mode its size, for
// detection and for the VGA driver without a mode word; a mode word keeps the classic mode.
void use_size(const host::Options& options) {
    if (options.size && !names_a_mode(options))
        raster::use_custom_vga_mode(options.size->width, options.size->height);
}

// ---- the display's own resolution ----

// --native gives VGA's default mode the display's size, so the size has to be known before
// the program chooses its mode: the window module is loaded and asked now, before the run.
// A display beyond the card's limits is refused before anything is shown. With a mode word
// the classic mode is shown, and no size is needed. Where no window can be shown the mode
// keeps its classic size, and graphics start-up finds no hardware as for any window.
bool use_native(const host::Options& options) {
    if (!options.window.native || names_a_mode(options))
        return true;
    // Before the module is loaded: it takes its copy of the settings then.
    window_settings = options.window;
    const sdl_module::WindowModule* module = loaded_window_module();
    int width = 0;
    int height = 0;
    if (module == nullptr || !module->desktop_size(options.window.display_index, &width, &height))
        return true;
    const std::string refusal = host::size_limits::refusal(width, height);
    if (!refusal.empty()) {
        complain("--native: display " + std::to_string(options.window.display_index) + ": " +
                 refusal + "; a MODE word shows a classic mode on it");
        return false;
    }
    raster::use_custom_vga_mode(width, height);
    return true;
}

// The picture and the recording cannot share a file: one would silently replace the other.
bool outputs_apart(const host::Options& options) {
    if (!options.png_path || !options.wav_path ||
        !host::OutputFile::same_regular_file(*options.png_path, *options.wav_path))
        return true;
    complain("--png " + *options.png_path + " and --wav " + *options.wav_path +
             " name the same file");
    return false;
}

bool prepare_outputs(const host::Options& options) {
    std::string error;
    if (options.png_path) {
        png_file = host::OutputFile::prepare(*options.png_path, error);
        if (!png_file) {
            complain(error);
            return false;
        }
    }
    if (options.wav_path) {
        wav_file = host::OutputFile::prepare(*options.wav_path, error);
        if (!wav_file) {
            complain(error);
            return false;
        }
    }
    return true;
}

void set_up_host(const host::Options& options) {
    if (png_file) {
        host::run_time::use_virtual_time();
        host::headless::use_offscreen_display();
        host::headless::save_picture_to(&*png_file);
    } else {
        use_window(options);
    }
    if (options.clock_seconds)
        host::run_time::start_clock_at(*options.clock_seconds);
    if (wav_file)
        host::speaker_output::start_recording();
    host::keyboard::push_scripted(options.keys);
}

// Output files are written whole or not at all; any failure is the run's failure.
bool finish_outputs(const host::Options& options) {
    bool ok = true;
    std::string error;
    if (png_file) {
        if (!host::headless::save_error().empty()) {
            complain(host::headless::save_error());
            ok = false;
        } else if (!host::headless::picture_saved()) {
            complain("no card was drawn, so " + *options.png_path + " was not written");
            png_file->discard();
        }
    }
    if (wav_file) {
        const std::vector<uint8_t> wav =
            host::speaker_output::recording_wav(host::run_time::now_ms());
        if (!wav_file->commit(wav, error)) {
            complain(error);
            ok = false;
        }
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    keep_standard_descriptors_taken();
    host::Options options;
    std::string error;
    const char* program = argc > 0 ? argv[0] : "crtcard";
    switch (host::parse_options(argc, argv, options, error)) {
    case host::OptionsOutcome::help:
        std::fputs(host::help_text(program).c_str(), stdout);
        return 0;
    case host::OptionsOutcome::version:
        std::fputs(host::version_text().c_str(), stdout);
        return 0;
    case host::OptionsOutcome::usage_error:
        complain(error);
        std::fputs(host::usage_line(program).c_str(), stderr);
        return status_usage;
    case host::OptionsOutcome::run:
        break;
    }

    if (!outputs_apart(options))
        return status_usage;
    host::terminal::install_signal_handlers(emergency_cleanup);
    if (!use_native(options))
        return status_usage;
    if (!prepare_outputs(options))
        return status_output_failed;
    set_up_host(options);
    use_size(options);

    // Like argv, the words end with a null pointer that the count leaves out.
    // The program counts its words in 16 bits; words past that count are never read anyway.
    const auto count = static_cast<int16_t>(std::min<size_t>(options.words.size(), INT16_MAX));
    options.words.push_back(nullptr);
    const int16_t status = cardmain(count, options.words.data());

    nosound();
    const bool outputs_ok = finish_outputs(options);
    host::terminal::restore();
    if (!outputs_ok && status == 0)
        return status_output_failed;
    return static_cast<uint8_t>(status);
}
