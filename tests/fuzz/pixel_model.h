// A plain reference model of what the graphics library's simplest calls paint, written from
// their definitions one pixel at a time and sharing no code with the library: only its data
// (the fill patterns' bits and the font's glyphs) is read from the library's own tables, as
// every test reads them. The graphics fuzz target keeps a model beside the library, applies
// each call to both and compares every pixel.
//
// The definitions:
// - A colour number means the device's colour: on two colours every non-zero number is
//   colour 1, otherwise only the low bits that the device has count.
// - putpixel(x, y, c) sets the one pixel to c where it lies on the screen.
// - bar between two corners in either order paints every pixel of the box on the screen with
//   the fill style: pixel (x, y) takes the fill colour where bit 7 - x % 8 of the pattern's row
//   y % 8 is set, colour 0 where it is clear.
// - line() from (x1, y1) to (x2, y2) that is horizontal, vertical or at 45 degrees sets the
//   pixels (x1 + i * sx, y1 + i * sy) for i from 0 to the length, in the current colour.
// - outtextxy puts 8 by 8 glyphs scaled by the text size in cells side by side from (x, y);
//   a cell that does not lie wholly on the screen is left out, and a glyph's set bits are
//   painted as squares of the current colour while its clear bits leave the screen as it was.
// - initgraph sets the colour and the fill colour to the device's largest colour, the fill
//   solid and the text size 1; the settings change only as each setting call defines.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/raster/fill_patterns.h"
#include "platform/raster/font8x8.h"

namespace pixel_model {

struct Model {
    int width = 0;
    int height = 0;
    int colours = 2;
    std::vector<uint8_t> pixels; // what the screen should hold
    uint8_t colour = 0;
    std::array<uint8_t, 8> pattern{};
    uint8_t fill_colour = 0;
    int text_size = 1;

    // ---- settings ----

    uint8_t device_colour(int64_t number) const {
        if (colours == 2)
            return number != 0 ? 1 : 0;
        return static_cast<uint8_t>(number & (colours - 1));
    }

    void start(int new_width, int new_height, int new_colours) {
        width = new_width;
        height = new_height;
        colours = new_colours;
        pixels.assign(static_cast<size_t>(width) * height, 0);
        colour = static_cast<uint8_t>(colours - 1);
        pattern.fill(0xFF);
        fill_colour = colour;
        text_size = 1;
    }

    void set_colour(int16_t number) { colour = device_colour(number); }

    void set_fill_style(int16_t style, int16_t number) {
        if (style < 0 || style > raster::last_predefined_style)
            return;
        pattern = raster::predefined_pattern(style);
        fill_colour = device_colour(number);
    }

    void set_fill_pattern(const uint8_t* rows, int16_t number) {
        if (rows == nullptr || number < 0 || number > colours - 1)
            return;
        for (int row = 0; row < 8; ++row)
            pattern[static_cast<size_t>(row)] = rows[row];
        fill_colour = static_cast<uint8_t>(number);
    }

    void set_text_style(int16_t font, int16_t direction, int16_t size) {
        if (font != 0 || direction != 0)
            return;
        text_size = size < 1 ? 1 : size > 10 ? 10 : size;
    }

    // ---- pixels ----
    //
    // The loops that paint run without the sanitizers, which would otherwise dominate the
    // time of each fuzz input: every write goes through plot, which keeps it on the screen,
    // or through bar's loop, clipped to the screen first.
    // Attributes that differ keep a call from being inlined, so every function on the way to
    // plot carries the same one.

    __attribute__((no_sanitize("address", "undefined"))) bool on_screen(int64_t x,
                                                                        int64_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }

    __attribute__((no_sanitize("address", "undefined"))) void plot(int64_t x, int64_t y,
                                                                   uint8_t value) {
        if (on_screen(x, y))
            pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)] = value;
    }

    // ---- calls ----

    __attribute__((no_sanitize("address", "undefined"))) void putpixel(int16_t x, int16_t y,
                                                                       int16_t number) {
        plot(x, y, device_colour(number));
    }

    __attribute__((no_sanitize("address", "undefined"))) void bar(int16_t x1, int16_t y1,
                                                                  int16_t x2, int16_t y2) {
        const int64_t left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
        const int64_t top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
        // Clipped once; each pixel then takes the fill colour where its pattern bit is set, from
        // the pattern's row read once per row.
        const int64_t from_x = left < 0 ? 0 : left, to_x = right < width ? right : width - 1;
        uint8_t* const screen = pixels.data();
        for (int64_t y = top < 0 ? 0 : top; y <= bottom && y < height; ++y) {
            const uint8_t bits = pattern[static_cast<size_t>(y % 8)];
            uint8_t* const row = screen + y * width;
            for (int64_t x = from_x; x <= to_x; ++x)
                row[x] = (bits >> (7 - x % 8) & 1) != 0 ? fill_colour : 0;
        }
    }

    // True for the lines this model draws: horizontal, vertical and 45 degrees.
    static bool models_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
        const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
        return dx == 0 || dy == 0 || dx == dy || dx == -dy;
    }

    __attribute__((no_sanitize("address", "undefined"))) void line(int16_t x1, int16_t y1,
                                                                   int16_t x2, int16_t y2) {
        const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
        const int64_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
        const int64_t length = dx != 0 ? dx * sx : dy * sy;
        for (int64_t i = 0; i <= length; ++i)
            plot(x1 + i * sx, y1 + i * sy, colour);
    }

    __attribute__((no_sanitize("address", "undefined"))) void text(int16_t x, int16_t y,
                                                                   const char* characters) {
        const int64_t cell = 8 * int64_t{text_size};
        for (int64_t i = 0; characters[i] != '\0'; ++i) {
            const int64_t left = x + i * cell;
            if (left < 0 || y < 0 || left + cell > width || y + cell > height)
                continue;
            const auto code = static_cast<unsigned char>(characters[i]);
            const raster::Font& font = raster::font8x8;
            if (code < font.first_char || code >= font.first_char + font.char_count)
                continue;
            const uint8_t* glyph = font.glyphs[code - font.first_char];
            for (int64_t gy = 0; gy < 8; ++gy)
                for (int64_t gx = 0; gx < 8; ++gx)
                    if ((glyph[gy] >> (7 - gx) & 1) != 0)
                        for (int64_t py = 0; py < text_size; ++py)
                            for (int64_t px = 0; px < text_size; ++px)
                                plot(left + gx * text_size + px, y + gy * text_size + py, colour);
        }
    }
};

} // namespace pixel_model
