#include "platform/web/page_display.h"

#include <algorithm>
#include <array>
#include <cstring>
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
    std::vector<scaling::Rgba> pixels; // the canvas's pixels
};
State state;

scaling::Size usable(scaling::Size screen) {
    return {std::clamp(screen.width, 1, largest_side), std::clamp(screen.height, 1, largest_side)};
}

scaling::Picture picture() {
    return {state.shown.data(), state.mode->width, state.mode->height, state.colours.data()};
}

// The whole canvas from the picture on it, at the canvas's present size.
void scale_whole() {
    const scaling::Size screen = usable(state.screen);
    const scaling::Rect area =
        scaling::picture_area(screen, state.mode->width, state.mode->height, state.mode->xasp,
                              raster::aspect_yasp, state.settings.showing);
    state.scaler.place(state.mode->width, state.mode->height, screen, area);
    state.pixels.resize(static_cast<size_t>(screen.width) * screen.height);
    state.scaler.scale(picture(), state.pixels.data());
    bridge::put(state.pixels.data(), screen, {0, 0, screen.width, screen.height});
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
    if (state.shown.size() != surface.pixels.size()) {
        state.shown = surface.pixels;
        scale_whole();
        return;
    }
    const scaling::Rect changed = take_changes(surface);
    const scaling::Rect written = state.scaler.rescale(picture(), changed, state.pixels.data());
    bridge::put(state.pixels.data(), state.scaler.screen(), written);
}

void close() {
    state.open = false;
    state.shown.clear();
    state.pixels.clear();
    state.pixels.shrink_to_fit();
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
