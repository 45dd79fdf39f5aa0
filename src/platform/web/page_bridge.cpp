/*
 * Turns rectangles, flags and sound pieces into the plain numbers and addresses that JavaScript
 * takes, and calls the page object with them. Only the wait suspends its C++ caller, until the
 * page's promise settles. The other calls return as soon as the page's function does.
 */
#include "platform/web/page_bridge.h"

#include <emscripten.h>

// The page's JavaScript gives the module an object `page` with these functions (page.js).
// clang-format off
EM_ASYNC_JS(void, crtcard_js_wait, (int timeout_ms, int text_key), {
    await Module.page.wait(timeout_ms, text_key !== 0);
});

// The pixels are seen where they are in the module's memory, never copied on the way.
EM_JS(void, crtcard_js_put, (const void* pixels, int x, int y, int width, int height), {
    const data = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    Module.page.put(new ImageData(data, width, height), x, y);
});

EM_JS(void, crtcard_js_shown, (int x, int y, int width, int height, int whole), {
    Module.page.shown(x, y, width, height, whole !== 0);
});

EM_JS(void, crtcard_js_graphics, (int on), {
    Module.page.graphics(on !== 0);
});

EM_JS(void, crtcard_js_console_changed, (), {
    Module.page.consoleChanged();
});

// HEAP16 counts in 16-bit elements, so the byte address is halved: 3 samples at address 4096 are
// elements 2048 up to, not including, 2051. The subarray is a view of the module's memory, not a
// copy.
EM_JS(void, crtcard_js_play, (double first_frame, const int16_t* samples, int count), {
    Module.page.play(first_frame, HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});

EM_JS(int, crtcard_js_sample_rate, (), {
    return Module.page.sampleRate();
});
// clang-format on

namespace web::bridge {

// A key can end this early, so page_backend's wait checks its queue and clock again after each
// return.
void wait(int timeout_ms, bool text_key) {
    crtcard_js_wait(timeout_ms, text_key ? 1 : 0);
}

void put(const scaling::Rgba* pixels, scaling::Rect at) {
    // ImageData throws on a zero width or height, so an empty rectangle stops here.
    if (at.width > 0 && at.height > 0)
        crtcard_js_put(pixels, at.x, at.y, at.width, at.height);
}

void shown(scaling::Rect rect, bool whole) {
    crtcard_js_shown(rect.x, rect.y, rect.width, rect.height, whole ? 1 : 0);
}

void graphics(bool on) {
    crtcard_js_graphics(on ? 1 : 0);
}

void console_changed() {
    crtcard_js_console_changed();
}

void play(const SoundPiece& piece) {
    if (!piece.samples.empty())
        crtcard_js_play(static_cast<double>(piece.first_frame), piece.samples.data(),
                        static_cast<int>(piece.samples.size()));
}

int sample_rate_hz() {
    return crtcard_js_sample_rate();
}

} // namespace web::bridge
