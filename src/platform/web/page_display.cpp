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
    std::vector<scaling::Rgba> band; // the pixels of a band of rows on their way to the canvas
};
State state;

scaling::Size usable(scaling::Size screen) {
    return {std::clamp(screen.width, 1, largest_side), std::clamp(screen.height, 1, largest_side)};
}

scaling::Picture picture() {
    return {state.shown.data(), state.mode->width, state.mode->height, state.colours.data()};
}

// The canvas is black around the picture's area already (page.js makes it black whenever its
// size changes and whenever a graphics mode begins), so only the area is scaled and put. Its
// pixels go a band of so many rows at a time through one small buffer: the whole area's pixels
// (a 4K screen's take 25 MB) are never held at once, since the first writes to memory that the
// page has not used yet cost more than the scaling itself.
constexpr int band_rows = 32;

// The part of the area (in the area's own coordinates) scaled and put on the canvas; whole:
// it is the whole picture.
void show(scaling::Rect part, bool whole) {
    const scaling::Rect area = state.scaler.area();
    const size_t room = static_cast<size_t>(part.width) * std::min(part.height, band_rows);
    if (state.band.size() < room)
        state.band.resize(room);
    for (int y = part.y; y < part.y + part.height; y += band_rows) {
        const int rows = std::min(band_rows, part.y + part.height - y);
        state.scaler.scale_part(picture(), {part.x, y, part.width, rows}, state.band.data());
        bridge::put(state.band.data(), {area.x + part.x, area.y + y, part.width, rows});
    }
    bridge::shown({area.x + part.x, area.y + part.y, part.width, part.height}, whole);
}

// The whole picture on the canvas, at the canvas's present size.
void scale_whole() {
    const scaling::Size screen = usable(state.screen);
    const scaling::Rect area =
        scaling::picture_area(screen, state.mode->width, state.mode->height, state.mode->xasp,
                              raster::aspect_yasp, state.settings.showing);
    state.scaler.place(state.mode->width, state.mode->height, screen, area);
    show({0, 0, area.width, area.height}, true);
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
    const scaling::Rect reached = state.scaler.reached(take_changes(surface));
    if (reached.width > 0 && reached.height > 0)
        show(reached, false);
}

void close() {
    state.open = false;
    state.shown.clear();
    state.band = {};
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
