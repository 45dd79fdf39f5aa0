#include "platform/web/page_display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/raster/devices.h"
#include "platform/scaling/sharp.h"
#include "platform/screen.h"
#include "platform/web/page_bridge.h"

namespace web::page_display {

namespace {

// The largest canvas side that browsers draw.
constexpr int largest_side = 16384;

struct State {
    Settings settings;
    scaling::Size screen{0, 0};
    bool open = false;
    const raster::DeviceMode* mode = nullptr;
    std::array<scaling::Rgba, 256> colours{};
    std::vector<uint8_t> shown; // the colour numbers on the canvas now
    uint64_t shown_calls = 0;   // screen::drawing_calls() when they were shown
    scaling::SharpScaler scaler;
    // The pixels of the picture's area on the canvas, kept as large as the largest area yet:
    // every pixel is written before it is put, so a larger one is not cleared first. The
    // canvas is black around the area already (page.js clears it whenever its size changes
    // and whenever a graphics mode begins), so only the area is scaled and put.
    std::unique_ptr<scaling::Rgba[]> pixels;
    size_t pixels_room = 0;
};
State state;

scaling::Size usable(scaling::Size screen) {
    return {std::clamp(screen.width, 1, largest_side), std::clamp(screen.height, 1, largest_side)};
}

scaling::Picture picture() {
    return {state.shown.data(), state.mode->width, state.mode->height, state.colours.data()};
}

// The whole picture on the canvas, at the canvas's present size.
void scale_whole() {
    const scaling::Size screen = usable(state.screen);
    const scaling::Rect area =
        scaling::picture_area(screen, state.mode->width, state.mode->height, state.mode->xasp,
                              raster::aspect_yasp, state.settings.showing);
    state.scaler.place(state.mode->width, state.mode->height, screen, area);
    const size_t count = static_cast<size_t>(area.width) * area.height;
    if (count > state.pixels_room) {
        state.pixels.reset();
        state.pixels.reset(new scaling::Rgba[count]);
        state.pixels_room = count;
    }
    state.scaler.scale_area(picture(), state.pixels.get());
    bridge::put(state.pixels.get(), area, {0, 0, area.width, area.height});
}

// The smallest rectangle of the mode that holds every pixel that differs from the one shown,
// and the shown picture brought up to date; empty when nothing changed.
scaling::Rect take_changes(const raster::Surface& surface) {
    const int width = surface.width;
    const size_t row_bytes = static_cast<size_t>(width);
    int top = 0;
    int bottom = surface.height - 1;
    const uint8_t* now = surface.pixels.data();
    uint8_t* shown = state.shown.data();
    while (top <= bottom &&
           std::memcmp(shown + top * row_bytes, now + top * row_bytes, row_bytes) == 0)
        ++top;
    if (top > bottom)
        return {0, 0, 0, 0};
    while (std::memcmp(shown + bottom * row_bytes, now + bottom * row_bytes, row_bytes) == 0)
        --bottom;
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* a = shown + y * row_bytes;
        const uint8_t* b = now + y * row_bytes;
        int x = 0;
        while (x < left && a[x] == b[x])
            ++x;
        left = std::min(left, x);
        int last = width - 1;
        while (last > right && a[last] == b[last])
            --last;
        right = std::max(right, last);
    }
    std::memcpy(shown + top * row_bytes, now + top * row_bytes, (bottom - top + 1) * row_bytes);
    return {left, top, right - left + 1, bottom - top + 1};
}

} // namespace

bool open(const raster::DeviceMode& mode) {
    state.mode = &mode;
    state.open = true;
    state.shown.clear();
    state.colours = scaling::colour_table(mode.palette, mode.colours, state.settings.lit);
    bridge::graphics(true);
    return true;
}

void present() {
    if (!state.open || screen::drawing_calls() == state.shown_calls)
        return;
    state.shown_calls = screen::drawing_calls();
    const raster::Surface& surface = screen::surface();
    // Before the page knows the canvas's size the picture waits for it (set_screen).
    const bool sized = state.screen.width > 0 && state.screen.height > 0;
    if (state.shown.size() != surface.pixels.size() || !sized) {
        state.shown = surface.pixels;
        if (sized)
            scale_whole();
        return;
    }
    const scaling::Rect changed = take_changes(surface);
    const scaling::Rect written = state.scaler.rescale(picture(), changed, state.pixels.get());
    bridge::put(state.pixels.get(), state.scaler.area(), written);
}

void close() {
    state.open = false;
    state.shown.clear();
    state.pixels.reset();
    state.pixels_room = 0;
    bridge::graphics(false);
}

void use(const Settings& settings) {
    state.settings = settings;
}

void set_screen(scaling::Size screen) {
    state.screen = screen;
    if (state.open && !state.shown.empty())
        scale_whole();
}

scaling::Size screen() {
    return state.screen;
}

} // namespace web::page_display
