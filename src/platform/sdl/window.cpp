// The window that shows the graphics screen. Sections:
//   picture   - the colours, the texture and drawing the picture into the window
//   video     - starting SDL's video, the renderer's choice and the display's own size
//   opening   - the window and its renderer, shown black until the first picture
//   calls     - what the window module calls
#include "platform/sdl/window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

#include "platform/raster/palettes.h"
#include "platform/scaling/layout.h"
#include "platform/sdl/icon.h"
#include "platform/sdl/video_start.h"
#include "platform/sdl/x11.h"

namespace sdl::window {

namespace {

struct State {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr; // the picture after the whole-number pre-scale
    scaling::Size factors{1, 1};    // the texture's pre-scale
    int mode_width = 0;
    int mode_height = 0;
    bool aspect = true;
    bool native = false; // full screen at the display's own resolution
    bool fullscreen = false;
    bool visible = false;
    std::array<uint32_t, 256> colours{}; // ARGB8888 of each colour number
    std::vector<uint8_t> shown;          // the colour numbers on screen now
    std::vector<uint32_t> row_pixels;    // one pre-scaled row, reused
    int display = 0;                     // the display the window is on
    scaling::Size windowed_size{0, 0};   // the window's size when not full screen
};
State state;

// ---- picture ----

uint32_t argb(raster::Rgb colour) {
    return 0xFF000000u | uint32_t{colour.r} << 16 | uint32_t{colour.g} << 8 | colour.b;
}

void make_colours(const raster::DeviceMode& mode, sdl_module::Phosphor phosphor) {
    const std::span<const raster::Rgb> palette = mode.palette;
    for (size_t number = 0; number < state.colours.size(); ++number)
        state.colours[number] =
            palette.empty() ? 0xFF000000u : argb(palette[number % palette.size()]);
    if (mode.colours == 2 && phosphor != sdl_module::Phosphor::white)
        state.colours[1] =
            argb(phosphor == sdl_module::Phosphor::green ? raster::palettes::green_phosphor
                                                         : raster::palettes::amber_phosphor);
}

scaling::Size output_size() {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(state.renderer, &width, &height) != 0)
        return {1, 1};
    return {std::max(width, 1), std::max(height, 1)};
}

// Writes rows first..last (inclusive) of the shown picture into the texture, each colour
// number repeated factors.width times across and each row factors.height times down.
void upload_rows(int first, int last) {
    const int width = state.mode_width * state.factors.width;
    const SDL_Rect area{0, first * state.factors.height, width,
                        (last - first + 1) * state.factors.height};
    void* locked = nullptr;
    int pitch_bytes = 0;
    if (SDL_LockTexture(state.texture, &area, &locked, &pitch_bytes) != 0)
        return;
    state.row_pixels.resize(static_cast<size_t>(width));
    auto* out = static_cast<uint8_t*>(locked);
    for (int y = first; y <= last; ++y) {
        const uint8_t* numbers = state.shown.data() + static_cast<size_t>(y) * state.mode_width;
        uint32_t* pixel = state.row_pixels.data();
        for (int x = 0; x < state.mode_width; ++x) {
            const uint32_t colour = state.colours[numbers[x]];
            for (int repeat = 0; repeat < state.factors.width; ++repeat)
                *pixel++ = colour;
        }
        for (int repeat = 0; repeat < state.factors.height; ++repeat) {
            std::memcpy(out, state.row_pixels.data(), state.row_pixels.size() * sizeof(uint32_t));
            out += pitch_bytes;
        }
    }
    SDL_UnlockTexture(state.texture);
}

// Makes the texture fit the picture's size on screen now; true when it was made anew (and so
// holds nothing yet).
bool fit_texture(scaling::Rect picture) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(state.renderer, &info) != 0)
        info = {};
    const scaling::Size factors =
        scaling::prescale({picture.width, picture.height}, state.mode_width, state.mode_height,
                          {info.max_texture_width, info.max_texture_height});
    if (state.texture != nullptr && factors == state.factors)
        return false;
    if (state.texture != nullptr)
        SDL_DestroyTexture(state.texture);
    state.factors = factors;
    state.texture =
        SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          state.mode_width * factors.width, state.mode_height * factors.height);
    return true;
}

// Where the picture goes in the window's output, counted in the output's own pixels (on a
// HiDPI display more than the window's size in points).
scaling::Rect picture_area() {
    if (state.native)
        return scaling::native_rect(output_size(), state.mode_width, state.mode_height);
    return scaling::picture_rect(output_size(), state.mode_width, state.mode_height, state.aspect);
}

void render() {
    const scaling::Rect picture = picture_area();
    if (fit_texture(picture) && !state.shown.empty())
        upload_rows(0, state.mode_height - 1);
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    if (state.texture != nullptr) {
        // A texture as large as the picture on screen is copied pixel for pixel: no smooth
        // step, which a renderer might still apply at half-pixel offsets.
        const bool exact = state.mode_width * state.factors.width == picture.width &&
                           state.mode_height * state.factors.height == picture.height;
        SDL_SetTextureScaleMode(state.texture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
        SDL_RenderCopy(state.renderer, state.texture, nullptr, &target);
    }
    SDL_RenderPresent(state.renderer);
}

// ---- video ----

// When no real display answers, SDL falls back to drivers that show nothing; a window there
// could never be seen nor given a key. Only someone who asks for one by name gets it.
bool shows_anything() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        return false;
    const std::string_view name(driver);
    if (name != "offscreen" && name != "dummy")
        return true;
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted != nullptr && name == wanted;
}

// The renderer is SDL's choice, or the SDL_RENDER_DRIVER environment variable's, except on an
// X server that cannot render directly (Xvfb, a VNC server, a connection over the network): it
// would have OpenGL drawn by the CPU on its far side, while SDL's software renderer, writing
// straight to the window's framebuffer, starts several times faster and draws each new picture
// sooner.
void choose_renderer() {
    if (std::getenv("SDL_RENDER_DRIVER") != nullptr || x11::renders_directly())
        return;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// A display number beyond the last one is the first display.
int chosen_display(int display_index) {
    return display_index < SDL_GetNumVideoDisplays() ? display_index : 0;
}

// On X11, SDL opens an input method for its windows, and Xlib reads and parses the locale's
// whole Compose table for it: in a UTF-8 locale that doubles the time SDL takes to start. The
// program takes no text input, so while SDL's video runs
// the input method is given an empty table; the user's setting is put back when the video
// stops, and the locale is never touched. The process starts no other programs.
std::optional<std::string> users_compose_file;
bool compose_file_replaced = false;

void replace_compose_file() {
    if (compose_file_replaced)
        return;
    const char* setting = std::getenv("XCOMPOSEFILE");
    users_compose_file = setting != nullptr ? std::optional<std::string>(setting) : std::nullopt;
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    compose_file_replaced = true;
}

void restore_compose_file() {
    if (!compose_file_replaced)
        return;
    if (users_compose_file)
        setenv("XCOMPOSEFILE", users_compose_file->c_str(), 1);
    else
        unsetenv("XCOMPOSEFILE");
    compose_file_replaced = false;
}

// Why the last start of the video or opening of a window failed.
std::string failure_text;

// SDL starts its video only where it can show something.
bool start_video() {
    replace_compose_file();
    if (!video_start::start(failure_text)) {
        restore_compose_file();
        return false;
    }
    if (!shows_anything()) {
        if (failure_text.empty())
            failure_text = std::string("SDL found no display to show a window on (video ") +
                           "driver " + SDL_GetCurrentVideoDriver() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        restore_compose_file();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string_view(driver) == "x11")
        x11::watch_connection();
    return true;
}

// The display's size in its own pixels. SDL gives the desktop's size in pixels on X11 and on
// a text console (kmsdrm), but in points on a scaled Wayland desktop: there the display's own
// mode is listed beside it as the largest of the display's modes, larger by the scale.
std::optional<scaling::Size> physical_size(int display) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0)
        return std::nullopt;
    scaling::Size size{desktop.w, desktop.h};
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_DisplayMode largest{};
    if (driver != nullptr && std::string_view(driver) == "wayland" &&
        SDL_GetDisplayMode(display, 0, &largest) == 0 && largest.w > size.width &&
        largest.h > size.height) {
        // The same shape, give or take the rounding of a fractional scale.
        const int64_t cross = int64_t{largest.w} * size.height - int64_t{largest.h} * size.width;
        if (std::abs(cross) <= std::max(largest.w, largest.h))
            size = {largest.w, largest.h};
    }
    return size;
}

// ---- opening ----

// The mode's size, shape and colours, and how the settings show it.
void take_mode(const raster::DeviceMode& mode, const sdl_module::WindowSettings& settings) {
    state.mode_width = mode.width;
    state.mode_height = mode.height;
    state.aspect = scaling::on_four_by_three(settings.aspect, mode.xasp, raster::aspect_yasp);
    state.native = settings.native;
    state.fullscreen = settings.fullscreen || settings.native;
    state.visible = false;
    state.shown.clear();
    make_colours(mode, settings.phosphor);
}

// The program's icon, for the window manager's title bar, task list and window switcher.
void set_icon() {
    std::vector<raster::Rgb> pixels = icon::draw(icon::window_size);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), icon::window_size, icon::window_size, 24,
        icon::window_size * static_cast<int>(sizeof(raster::Rgb)), SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr)
        return;
    SDL_SetWindowIcon(state.window, surface);
    SDL_FreeSurface(surface);
}

// Where a window may go on the display: the work area that the desktop keeps clear of its
// panels, within the display's bounds. The frame is not known before there is a window.
scaling::Room room_on(int display) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        bounds = {0, 0, 1024, 768};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        usable = bounds;
    return {{usable.w, usable.h}, {0, 0}, bounds.h};
}

// How long the window manager may take to say how large the window's frame will be. It is
// asked only where it offers to answer.
constexpr std::chrono::milliseconds frame_patience{100};

// A window of the default size is made smaller when the window manager's frame would not
// leave it room, before it is shown.
void fit_frame(const raster::DeviceMode& mode, scaling::Room room) {
    const x11::Frame frame = x11::frame(frame_patience);
    if (frame.width == 0 && frame.height == 0)
        return;
    room.frame = {frame.width, frame.height};
    const scaling::Size size = scaling::default_size(mode.width, mode.height, state.aspect, room);
    if (size == state.windowed_size)
        return;
    state.windowed_size = size;
    SDL_SetWindowSize(state.window, size.width, size.height);
    SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED_DISPLAY(state.display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(state.display));
}

// The window, hidden, centred on its display at the size the settings give (or the desktop
// suggests); a full-screen window covers its display.
bool create_window(const raster::DeviceMode& mode, const sdl_module::WindowSettings& settings) {
    const int display = chosen_display(settings.display_index);
    const scaling::Room room = room_on(display);
    const scaling::Size size =
        settings.scale > 0
            ? scaling::picture_size(mode.width, mode.height, state.aspect, settings.scale)
            : scaling::default_size(mode.width, mode.height, state.aspect, room);
    const std::string title = std::string("crtcard - ") + mode.driver_name + " " + mode.mode_name;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (state.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    state.display = display;
    state.windowed_size = size;
    // A full-screen window also starts as large as its display: without a window manager,
    // which is what makes a window full screen on X11, it still covers the display.
    SDL_Rect area{static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                  static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)), size.width,
                  size.height};
    if (state.fullscreen)
        SDL_GetDisplayBounds(display, &area);
    state.window = SDL_CreateWindow(title.c_str(), area.x, area.y, area.w, area.h, flags);
    if (state.window == nullptr)
        return false;
    x11::attach(state.window);
    set_icon();
    if (settings.scale == 0 && !state.fullscreen)
        fit_frame(mode, room);
    return true;
}

// The renderer, with vsync where it offers it.
bool create_renderer() {
    choose_renderer();
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    state.renderer = SDL_CreateRenderer(state.window, -1, 0);
    return state.renderer != nullptr;
}

// The window is mapped now, black, while the program draws the card: mapping waits for the X
// server, and the first picture, shown in the melody's first wait, should not.
void show_black() {
    SDL_ShowCursor(state.fullscreen ? SDL_DISABLE : SDL_ENABLE);
    SDL_ShowWindow(state.window);
    state.visible = true;
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
    SDL_RenderClear(state.renderer);
    SDL_RenderPresent(state.renderer);
    // Keys arrive as key presses; text input would only add work for an input method.
    SDL_StopTextInput();
}

} // namespace

// ---- calls ----

std::optional<scaling::Size> desktop_size(int display_index) {
    if (!start_video())
        return std::nullopt;
    // Started once more for the window to come, which stops it once when it closes; the
    // window module stops all of SDL when graphics mode ends.
    return physical_size(chosen_display(display_index));
}

bool open(const raster::DeviceMode& mode, const sdl_module::WindowSettings& settings) {
    if (state.window != nullptr)
        close();
    if (!start_video())
        return false;
    take_mode(mode, settings);
    if (!create_window(mode, settings) || !create_renderer()) {
        failure_text = SDL_GetError();
        close();
        return false;
    }
    show_black();
    return true;
}

const std::string& failure() {
    return failure_text;
}

void close() {
    if (state.texture != nullptr)
        SDL_DestroyTexture(state.texture);
    if (state.renderer != nullptr)
        SDL_DestroyRenderer(state.renderer);
    if (state.window != nullptr)
        SDL_DestroyWindow(state.window);
    state.texture = nullptr;
    state.renderer = nullptr;
    state.window = nullptr;
    x11::detach();
    state.shown.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        restore_compose_file();
}

bool show(const raster::Surface& surface) {
    if (state.renderer == nullptr || surface.width != state.mode_width ||
        surface.height != state.mode_height)
        return false;
    const size_t row_bytes = static_cast<size_t>(state.mode_width);
    int first = 0;
    int last = state.mode_height - 1;
    if (state.shown.size() == surface.pixels.size()) {
        // The common case, a clock that has not moved on: one comparison of the whole screen.
        if (std::memcmp(state.shown.data(), surface.pixels.data(), state.shown.size()) == 0)
            return false;
        while (std::memcmp(state.shown.data() + first * row_bytes,
                           surface.pixels.data() + first * row_bytes, row_bytes) == 0)
            ++first;
        while (std::memcmp(state.shown.data() + last * row_bytes,
                           surface.pixels.data() + last * row_bytes, row_bytes) == 0)
            --last;
        std::memcpy(state.shown.data() + first * row_bytes,
                    surface.pixels.data() + first * row_bytes, (last - first + 1) * row_bytes);
    } else {
        state.shown = surface.pixels;
    }
    if (fit_texture(picture_area())) {
        upload_rows(0, state.mode_height - 1);
    } else {
        upload_rows(first, last);
    }
    render();
    return true;
}

void redraw() {
    if (state.renderer == nullptr || !state.visible)
        return;
    render();
}

void toggle_fullscreen() {
    if (state.window == nullptr || state.native)
        return;
    state.fullscreen = !state.fullscreen;
    SDL_Rect area{};
    if (state.fullscreen && SDL_GetDisplayBounds(state.display, &area) == 0) {
        SDL_SetWindowPosition(state.window, area.x, area.y);
        SDL_SetWindowSize(state.window, area.w, area.h);
    }
    SDL_SetWindowFullscreen(state.window, state.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!state.fullscreen) {
        SDL_SetWindowSize(state.window, state.windowed_size.width, state.windowed_size.height);
        SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED_DISPLAY(state.display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(state.display));
    }
    SDL_ShowCursor(state.fullscreen ? SDL_DISABLE : SDL_ENABLE);
    redraw();
}

} // namespace sdl::window
