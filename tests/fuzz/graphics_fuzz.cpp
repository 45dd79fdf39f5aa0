// Fuzzes the graphics library. An input is a mode to start in and the drivers registered, then
// a bounded sequence of library calls with arbitrary arguments: start-up in any driver and mode,
// every drawing call, every setting and every query. AddressSanitizer sees any access outside
// the surface's buffer; the checks here see what it cannot: a pixel changed outside the area
// that a call may touch (a write that wraps into the next row stays inside the buffer), a colour
// the device does not have, a flood fill that paints other than the region its seed reaches,
// and queries that disagree with the mode in use. Beside the library runs a plain per-pixel
// model (pixel_model.h) of putpixel, bar, horizontal, vertical and 45-degree lines and text,
// compared pixel for pixel inside each call's rectangle before and after the call, and over the
// whole screen every few calls and at the end; lines of other slopes and arcs are held to the
// properties that pin them down (their ends, one pixel per step, the same pixels both ways, the
// rim's distance from the centre, symmetry and connectivity). Sections:
//   input      - a failed check, and the reader of the fuzzer's bytes
//   screen     - the screen beside the model: areas untouched, colours, flood fills
//   properties - the reference model and the properties of lines, arcs and text
//   bursts     - many lines or pixels in a row, looked at once or after each
//   calls      - start-up, queries and every library call
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "pixel_model.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/raster/devices.h"
#include "platform/screen.h"
#include "platform/terminal/headless_display.h"

namespace {

// Enough calls to build up any state worth testing; few enough that one input stays fast on
// the largest screen.
constexpr int max_calls = 24;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "graphics fuzz: %s\n", what);
    std::abort();
}

// ---- input ----

void require(bool condition, const char* what) {
    if (!condition)
        fail(what);
}

// The input as a stream of arguments; past its end every read gives zero.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }

    // A coordinate, radius, angle or colour. The top two bits of the word choose how the rest
    // is read, so that values on and near every screen are common but any value can occur.
    int16_t number() {
        static constexpr int16_t extremes[8] = {INT16_MIN, INT16_MIN + 1, -32767 / 2, -1, 0,
                                                1,         32767 / 2,     INT16_MAX};
        const uint16_t w = word();
        switch (w >> 14) {
        case 0:
            return static_cast<int16_t>(w & 0x7FF); // 0..2047: on or just past a screen
        case 1:
            return static_cast<int16_t>(-(w & 0x3FF)); // small negatives
        case 2:
            return extremes[w & 7];
        default:
            return static_cast<int16_t>(w << 2); // anywhere in the range
        }
    }

    // Up to 255 bytes of text, any bytes, as a NUL-terminated copy in a buffer of exactly that
    // size, so that a read past the terminator is seen.
    std::vector<char> text() {
        const size_t length = byte();
        std::vector<char> bytes;
        for (size_t i = 0; i < length && !empty(); ++i)
            bytes.push_back(static_cast<char>(byte()));
        bytes.push_back('\0');
        bytes.shrink_to_fit();
        return bytes;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

const bgidriver* const drivers[] = {&att_driver,  &cga_driver,     &egavga_driver,
                                    &herc_driver, &ibm8514_driver, &pc3270_driver};

// The rectangle of pixels that a call may change, in 64-bit screen coordinates, before
// clipping. An empty one (left > right) means the call may change nothing.
struct Area {
    int64_t left = 1, top = 1, right = 0, bottom = 0;
    static Area around(int64_t x, int64_t y, int64_t rx, int64_t ry) {
        return Area{x - rx, y - ry, x + rx, y + ry};
    }
    static Area between(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        return Area{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    }
};

int64_t magnitude(int16_t value) {
    return value < 0 ? -int64_t{value} : int64_t{value};
}

// ---- screen ----
//
// The model holds the whole screen as it should be after every call so far. A call is held to
// it only inside the rectangle that it may touch, both before the call (so that a stray pixel
// of an earlier call is seen before this one can paint over it) and after it. The rest of the
// screen is compared every few calls, before each start-up and at the end of every input: a
// pixel changed outside a call's rectangle stays wrong until then, since the model's copy
// there does not change. Comparing the whole screen after every call would cost more than
// the calls themselves on the largest screens.

pixel_model::Model model;

// Calls between two comparisons of the whole screen.
constexpr int calls_per_whole_check = 8;
int calls_since_whole_check = 0;

// An area clipped to the screen, in pixels; empty when left > right or top > bottom.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return left > right || top > bottom; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Box clipped(const Area& area) {
    Box box;
    if (area.left > area.right || area.top > area.bottom)
        return box;
    box.left = static_cast<int>(std::max<int64_t>(area.left, 0));
    box.top = static_cast<int>(std::max<int64_t>(area.top, 0));
    box.right = static_cast<int>(std::min<int64_t>(area.right, model.width - 1));
    box.bottom = static_cast<int>(std::min<int64_t>(area.bottom, model.height - 1));
    if (box.empty())
        return Box{};
    return box;
}

Box whole_screen() {
    return clipped(Area{0, 0, model.width - 1, model.height - 1});
}

// The loops over the pixels of a box run without the sanitizers, which would otherwise
// dominate the time of each input; they touch only rows inside both buffers, whose sizes the
// callers check first. Each works out the box's width itself: a call into sanitized code would
// not be inlined into the loop.
__attribute__((no_sanitize("address", "undefined"))) bool
rows_equal(const uint8_t* a, const uint8_t* b, size_t stride, const Box& box) {
    const int width = box.right - box.left + 1;
    for (int y = box.top; y <= box.bottom; ++y) {
        const uint8_t* row_a = a + static_cast<size_t>(y) * stride + box.left;
        const uint8_t* row_b = b + static_cast<size_t>(y) * stride + box.left;
        uint8_t differ = 0;
        for (int x = 0; x < width; ++x)
            differ |= row_a[x] ^ row_b[x];
        if (differ != 0)
            return false;
    }
    return true;
}

__attribute__((no_sanitize("address", "undefined"))) void
copy_rows(uint8_t* to, const uint8_t* from, size_t stride, const Box& box) {
    const auto width = static_cast<size_t>(box.right - box.left + 1);
    for (int y = box.top; y <= box.bottom; ++y)
        std::memcpy(to + static_cast<size_t>(y) * stride + box.left,
                    from + static_cast<size_t>(y) * stride + box.left, width);
}

void require_model_size() {
    const raster::Surface& surface = screen::surface();
    require(surface.width == model.width && surface.height == model.height &&
                surface.pixels.size() == model.pixels.size(),
            "a drawing call resized the surface");
}

// Inside the box, the screen is what the model holds.
void require_model_in(const Box& box, const char* what) {
    require_model_size();
    if (!box.empty())
        require(rows_equal(screen::surface().pixels.data(), model.pixels.data(),
                           static_cast<size_t>(model.width), box),
                what);
}

// The whole screen is what the model holds: no call changed a pixel outside its rectangle.
void require_model_everywhere() {
    require_model_in(whole_screen(), "a pixel outside a call's rectangle changed");
    calls_since_whole_check = 0;
}

// Before a call that may touch the box: the screen there is still what the model holds.
void require_untouched_before(const Box& box) {
    require_model_in(box, "a pixel outside a call's rectangle changed");
}

// After a call the model has no definition for, whose pixels its checks have accepted: the
// model takes them over.
void model_takes_over(const Box& box) {
    require_model_size();
    if (!box.empty())
        copy_rows(model.pixels.data(), screen::surface().pixels.data(),
                  static_cast<size_t>(model.width), box);
}

// Puts the box back to what the model holds.
void restore_from_model(const Box& box) {
    if (!box.empty())
        copy_rows(screen::surface_for_drawing().pixels.data(), model.pixels.data(),
                  static_cast<size_t>(model.width), box);
}

// The bits that any pixel of the surface has set, gathered in one pass that the compiler can
// vectorise; it runs without the sanitizers because it only reads the vector's own elements.
__attribute__((no_sanitize("address", "undefined"))) uint8_t bits_in_use() {
    const std::vector<uint8_t>& pixels = screen::surface().pixels;
    const uint8_t* const data = pixels.data();
    const size_t count = pixels.size();
    uint8_t bits = 0;
    for (size_t i = 0; i < count; ++i)
        bits |= data[i];
    return bits;
}

// Every pixel holds a colour that the device has: the colour counts are powers of two.
void require_device_colours() {
    if (!screen::active())
        return;
    const int colours = screen::mode().colours;
    require((bits_in_use() & ~(colours - 1)) == 0,
            "a pixel holds a colour the device does not have");
}

// A colour number as the device shows it: on two colours every non-zero number is colour 1,
// otherwise only the low bits that the device has count.
uint8_t device_colour(int16_t colour) {
    const int colours = screen::mode().colours;
    if (colours == 2)
        return colour != 0 ? 1 : 0;
    return static_cast<uint8_t>(colour & (colours - 1));
}

// After floodfill(x, y, border): the pixels that the seed reached through non-border pixels
// (found here by a plain breadth-first search of the surface as it was) carry the fill, the
// same colour wherever the fill pattern has the same phase, and no other pixel changed. The
// search is test code over buffers sized up front; it runs without the sanitizers so that
// it does not dominate the time of each input.
__attribute__((no_sanitize("address", "undefined"))) void
require_flood_fill(int16_t x, int16_t y, int16_t border_number) {
    const raster::Surface& surface = screen::surface();
    const int width = surface.width;
    const int height = surface.height;
    const size_t pixels = model.pixels.size();
    const uint8_t border = device_colour(border_number);
    static std::vector<uint8_t> reached;
    static std::vector<int32_t> queue;
    reached.assign(pixels, 0);
    if (queue.size() < pixels)
        queue.resize(pixels);
    int32_t* const waiting = queue.data();
    uint8_t* const seen = reached.data();
    const uint8_t* const was = model.pixels.data();
    // The queue holds each pixel as y << 16 | x (screens are narrower and shorter than 65536
    // pixels), which spares a division per pixel. No lambdas here: they would not share this
    // function's attributes.
    size_t queued = 0;
    if (x >= 0 && y >= 0 && x < width && y < height &&
        was[static_cast<size_t>(y) * width + x] != border) {
        waiting[queued++] = y << 16 | x;
        seen[static_cast<size_t>(y) * width + x] = 1;
    }
    for (size_t next = 0; next < queued; ++next) {
        const int px = waiting[next] & 0xFFFF;
        const int py = waiting[next] >> 16;
        const int xs[4] = {px - 1, px + 1, px, px};
        const int ys[4] = {py, py, py - 1, py + 1};
        const bool inside[4] = {px > 0, px<width - 1, py> 0, py < height - 1};
        for (int k = 0; k < 4; ++k) {
            if (!inside[k])
                continue;
            const size_t at = static_cast<size_t>(ys[k]) * width + xs[k];
            if (seen[at] == 0 && was[at] != border) {
                seen[at] = 1;
                waiting[queued++] = ys[k] << 16 | xs[k];
            }
        }
    }
    int phase_colour[64];
    std::fill(std::begin(phase_colour), std::end(phase_colour), -1);
    const uint8_t* const now = surface.pixels.data();
    // Unreached pixels are unchanged: one pass that the compiler can vectorise, the mask
    // 0xFF where the pixel was not reached and 0 where it was.
    uint8_t changed = 0;
    for (size_t i = 0; i < pixels; ++i)
        changed |= static_cast<uint8_t>((now[i] ^ was[i]) & (seen[i] - 1));
    if (changed != 0)
        fail("flood fill changed a pixel its seed does not reach");
    // The reached pixels are exactly the ones queued.
    for (size_t next = 0; next < queued; ++next) {
        const int px = waiting[next] & 0xFFFF;
        const int py = waiting[next] >> 16;
        const size_t at = static_cast<size_t>(py) * width + px;
        int& expected = phase_colour[(py & 7) * 8 + (px & 7)];
        if (expected < 0)
            expected = now[at];
        if (now[at] != expected)
            fail("flood fill painted one pattern phase in two colours");
    }
}

// ---- properties ----

// The pixels that a call paints inside a box, one flag per pixel of the box.
struct Painted {
    Box box;
    std::vector<uint8_t> flags;

    bool at(int64_t x, int64_t y) const {
        return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom &&
               flags[static_cast<size_t>(y - box.top) * static_cast<size_t>(box.width()) +
                     static_cast<size_t>(x - box.left)] != 0;
    }
};

// Marks each pixel of the box 1 where it is not the background, 0 where it is.
__attribute__((no_sanitize("address", "undefined"))) void
mark_painted(uint8_t* flags, const uint8_t* pixels, size_t stride, const Box& box,
             uint8_t background) {
    const int width = box.right - box.left + 1;
    for (int y = box.top; y <= box.bottom; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * stride + box.left;
        for (int x = 0; x < width; ++x)
            *flags++ = row[x] != background ? 1 : 0;
    }
}

// The pixels that draw paints inside the box, found by drawing on the box cleared to one other
// colour than the current one; the box is then put back as the model holds it. A pixel that
// draw paints outside the box stays on the screen for the next whole comparison to see.
template <typename Draw> void find_painted(const Box& box, Painted& painted, Draw draw) {
    painted.box = box;
    painted.flags.assign(box.empty() ? 0 : static_cast<size_t>(box.width()) * box.height(), 0);
    if (box.empty()) {
        draw();
        return;
    }
    const uint8_t background = model.colour == 0 ? 1 : 0;
    {
        raster::Surface& surface = screen::surface_for_drawing();
        for (int y = box.top; y <= box.bottom; ++y)
            std::memset(surface.row(y) + box.left, background, static_cast<size_t>(box.width()));
    }
    draw();
    mark_painted(painted.flags.data(), screen::surface().pixels.data(),
                 static_cast<size_t>(model.width), box, background);
    restore_from_model(box);
}

// Calls visit(x, y) for each painted pixel, skipping eight unpainted ones at a time: the
// pixels of a line or an arc are few beside the box's.
template <typename Visit>
__attribute__((no_sanitize("address", "undefined"))) void for_each_painted(const Painted& painted,
                                                                           Visit visit) {
    const size_t count = painted.flags.size();
    const uint8_t* const flags = painted.flags.data();
    const auto width = static_cast<size_t>(painted.box.right - painted.box.left + 1);
    size_t i = 0;
    while (i < count) {
        if (i + 8 <= count) {
            uint64_t word;
            std::memcpy(&word, flags + i, 8);
            if (word == 0) {
                i += 8;
                continue;
            }
        }
        if (flags[i] != 0)
            visit(painted.box.left + static_cast<int64_t>(i % width),
                  painted.box.top + static_cast<int64_t>(i / width));
        ++i;
    }
}

// After the call, the box is what it was with the painted pixels in the colour.
void require_painted_in_colour(const Painted& painted, const char* what) {
    for_each_painted(painted, [&](int64_t x, int64_t y) { model.plot(x, y, model.colour); });
    require_model_in(painted.box, what);
}

// A line of any other slope: both ends where they are on the screen, at most one pixel in each
// column (for a line wider than tall; rows otherwise) and exactly one where the true line is
// well inside the screen, each pixel within half a pixel of the true line across it, and the
// same pixels drawn from either end. The probes run inside the box of the line's ends; the
// line itself is drawn last.
void draw_line_checked(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const Box& box) {
    static Painted forward, backward;
    find_painted(box, forward, [&] { line(x1, y1, x2, y2); });
    find_painted(box, backward, [&] { line(x2, y2, x1, y1); });
    require(forward.flags == backward.flags,
            "a line from a to b differs from the line from b to a");
    line(x1, y1, x2, y2);
    require_painted_in_colour(forward, "a line painted other than its own pixels");
    require(!model.on_screen(x1, y1) || forward.at(x1, y1), "a line missed its start");
    require(!model.on_screen(x2, y2) || forward.at(x2, y2), "a line missed its end");
    // In the line's own axes: u along the longer side, v across it.
    const bool wide = std::abs(int64_t{x2} - x1) >= std::abs(int64_t{y2} - y1);
    int64_t u1 = wide ? x1 : y1, v1 = wide ? y1 : x1, u2 = wide ? x2 : y2, v2 = wide ? y2 : x2;
    if (u1 > u2) {
        std::swap(u1, u2);
        std::swap(v1, v2);
    }
    const int64_t du = u2 - u1, dv = v2 - v1;
    const int64_t u_count = wide ? model.width : model.height;
    const int64_t v_count = wide ? model.height : model.width;
    static std::vector<int> found;
    found.assign(static_cast<size_t>(u_count), 0);
    for_each_painted(forward, [&](int64_t x, int64_t y) {
        const int64_t u = wide ? x : y, v = wide ? y : x;
        require(u >= u1 && u <= u2, "a line pixel lies beyond its ends");
        // |v - true v| <= 1/2, in units of 1 / du.
        const int64_t off = 2 * ((v - v1) * du - dv * (u - u1));
        require(off <= du && -off <= du, "a line pixel lies more than half a pixel off");
        require(++found[static_cast<size_t>(u)] == 1,
                "a line has two pixels in one step of its longer side");
    });
    for (int64_t u = std::max<int64_t>(u1, 0); u <= std::min(u2, u_count - 1); ++u) {
        const int64_t exact = v1 * du + dv * (u - u1); // true v times du
        if (exact >= du && exact <= (v_count - 2) * du)
            require(found[static_cast<size_t>(u)] == 1,
                    "a line has no pixel in a step of its longer side");
    }
}

// An arc: every pixel within one pixel of the ellipse's rim. A whole ellipse that lies on the
// screen is also symmetric about both of its axes and joined: every pixel touches another. The
// probe runs inside the ellipse's box; the arc itself is drawn last.
void draw_arc_checked(int16_t x, int16_t y, int16_t start, int16_t end, int16_t rx, int16_t ry,
                      const Box& box) {
    static Painted painted;
    find_painted(box, painted, [&] { ellipse(x, y, start, end, rx, ry); });
    ellipse(x, y, start, end, rx, ry);
    require_painted_in_colour(painted, "an arc painted other than its own pixels");
    const int64_t a = std::min<int64_t>(magnitude(rx), 1 << 16);
    const int64_t b = std::min<int64_t>(magnitude(ry), 1 << 16);
    if (a == 0 || b == 0)
        return;
    const bool whole = int64_t{end} - start >= 360;
    const bool on_screen = model.on_screen(x - a, y - b) && model.on_screen(x + a, y + b);
    const auto square = [](int64_t v) { return v * v; };
    for_each_painted(painted, [&](int64_t px, int64_t py) {
        {
            const int64_t dx = std::abs(px - x), dy = std::abs(py - y);
            // Some point of the rim lies within one pixel in each axis: the pixel's box grown
            // by one reaches over the rim from inside to outside. Scaled by a^2 b^2.
            const int64_t inner = square(std::max<int64_t>(dx - 1, 0)) * square(b) +
                                  square(std::max<int64_t>(dy - 1, 0)) * square(a);
            const int64_t outer = square(dx + 1) * square(b) + square(dy + 1) * square(a);
            require(inner <= square(a) * square(b) && outer >= square(a) * square(b),
                    "an arc pixel lies more than a pixel off the rim");
            if (!whole || !on_screen)
                return;
            require(painted.at(2 * x - px, py) && painted.at(px, 2 * y - py),
                    "a whole ellipse is not symmetric about its axes");
            bool joined = false;
            for (int ny = -1; ny <= 1 && !joined; ++ny)
                for (int nx = -1; nx <= 1 && !joined; ++nx)
                    joined = (nx != 0 || ny != 0) && painted.at(px + nx, py + ny);
            require(joined, "a whole ellipse has a pixel that touches no other");
        }
    });
}

// A drawing call while graphics mode is off changes nothing and reports grNoInitGraph.
void require_refused_outside_graphics() {
    require(graphresult() == grNoInitGraph, "a drawing call outside graphics mode was not refused");
}

enum Call : uint8_t {
    call_initgraph,
    call_restorecrtmode,
    call_bar,
    call_line,
    call_putpixel,
    call_ellipse,
    call_fillellipse,
    call_floodfill,
    call_outtextxy,
    call_setfillstyle,
    call_setfillpattern,
    call_setcolor,
    call_settextstyle,
    call_setlinestyle,
    call_queries,
    call_registerfarbgidriver,
    call_select_display,
    call_line_burst,
    call_count,
};

// ---- bursts ----

// A burst of lines with no look at the screen between them, most of them vertical, the colour
// changing now and then. The library may hold vertical lines back and write them together.
struct Burst {
    int count;
    int16_t x, y1, y2, colour;
    int8_t dx, dy;
    uint8_t slant_every, colour_every; // 0: never
    uint8_t bar_every, bar_width;      // a bar instead of a line every so often
};

Burst read_burst(Reader& in) {
    Burst burst{};
    // Mostly a few lines, now and then hundreds, and at the top more than the library holds
    // back at once.
    const uint8_t size = in.byte();
    burst.count = size < 200 ? size + 1 : size < 255 ? 200 + (size - 200) * 10 : 1100;
    burst.x = in.number();
    burst.y1 = in.number();
    burst.y2 = in.number();
    burst.colour = in.number();
    burst.dx = static_cast<int8_t>(in.byte());
    burst.dy = static_cast<int8_t>(in.byte());
    burst.slant_every = in.byte();
    burst.colour_every = in.byte();
    burst.bar_every = in.byte();
    burst.bar_width = in.byte();
    return burst;
}

// The burst's i-th line or bar.
struct Stroke {
    int16_t x1, y1, x2, y2;
    bool a_bar;
};

Stroke stroke(const Burst& burst, int i) {
    const auto x = static_cast<int16_t>(burst.x + i * burst.dx);
    const auto y1 = static_cast<int16_t>(burst.y1 + i * burst.dy);
    const auto y2 = static_cast<int16_t>(burst.y2 - i * burst.dy);
    const bool slanted = burst.slant_every != 0 && i % burst.slant_every == 0;
    const bool a_bar = burst.bar_every != 0 && i % burst.bar_every == 0;
    const auto x2 = static_cast<int16_t>(a_bar ? x + burst.bar_width : slanted ? x + 1 : x);
    return Stroke{x, y1, x2, y2, a_bar};
}

// The area that the burst's lines and bars may touch.
Area burst_area(const Burst& burst) {
    Area area{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int i = 0; i < burst.count; ++i) {
        const Stroke s = stroke(burst, i);
        area.left = std::min<int64_t>({area.left, s.x1, s.x2});
        area.right = std::max<int64_t>({area.right, s.x1, s.x2});
        area.top = std::min<int64_t>({area.top, s.y1, s.y2});
        area.bottom = std::max<int64_t>({area.bottom, s.y1, s.y2});
    }
    return area;
}

// Draws the burst of lines and bars; with look_each, looks at the screen after every call,
// which makes the library write whatever it holds back.
void draw_burst(const Burst& burst, bool look_each) {
    setcolor(burst.colour);
    setfillstyle(1, burst.colour);
    model.set_colour(burst.colour);
    model.set_fill_style(1, burst.colour);
    for (int i = 0; i < burst.count; ++i) {
        if (burst.colour_every != 0 && i % burst.colour_every == 0) {
            const auto colour = static_cast<int16_t>(burst.colour + i);
            const auto style = static_cast<int16_t>(((burst.colour + i) % 12 + 12) % 12);
            setcolor(colour);
            setfillstyle(style, colour);
            model.set_colour(colour);
            model.set_fill_style(style, colour);
        }
        const Stroke s = stroke(burst, i);
        if (s.a_bar)
            bar(s.x1, s.y1, s.x2, s.y2);
        else
            line(s.x1, s.y1, s.x2, s.y2);
        if (look_each)
            screen::surface();
    }
}

// The burst drawn at once and drawn with a look after every call, from the same screen, gives
// the same pixels inside the lines' area (a pixel outside it stays for the next whole
// comparison to see); the model then takes the area over.
void run_line_burst(const Burst& burst) {
    const Box box = clipped(burst_area(burst));
    require_untouched_before(box);
    draw_burst(burst, false);
    static std::vector<uint8_t> at_once;
    if (at_once.size() < model.pixels.size())
        at_once.resize(model.pixels.size());
    copy_rows(at_once.data(), screen::surface().pixels.data(), static_cast<size_t>(model.width),
              box);
    restore_from_model(box);
    draw_burst(burst, true);
    require(box.empty() || rows_equal(screen::surface().pixels.data(), at_once.data(),
                                      static_cast<size_t>(model.width), box),
            "lines and bars drawn back to back differ from the same drawn one at a time");
    model_takes_over(box);
}

// ---- calls ----

void start_up(int16_t driver, int16_t mode) {
    const bool was_active = screen::active();
    // A new screen would hide a stray pixel of the calls before.
    require_model_everywhere();
    const int16_t asked_driver = driver;
    const int16_t asked_mode = mode;
    initgraph(&driver, &mode, "");
    const int16_t result = graphresult();
    if (result != grOk) {
        require(driver == asked_driver && mode == asked_mode,
                "a failed initgraph changed its arguments");
        require(screen::active() == was_active, "a failed initgraph changed graphics mode");
        require_model_everywhere();
        return;
    }
    require(screen::active(), "initgraph succeeded without graphics mode");
    const raster::DeviceMode* found = raster::find_mode(driver, mode);
    require(found != nullptr && found == &screen::mode(), "initgraph reports another mode");
    const raster::Surface& surface = screen::surface();
    require(surface.width == found->width && surface.height == found->height &&
                surface.pixels.size() == static_cast<size_t>(found->width) * found->height,
            "the surface does not have the mode's size");
    require(bits_in_use() == 0, "a new screen is not cleared to colour 0");
    model.start(found->width, found->height, found->colours);
    // Without spare capacity, AddressSanitizer sees a write one past the last pixel.
    screen::surface_for_drawing().pixels.shrink_to_fit();
}

void run_queries(int16_t code) {
    const int16_t max_x = getmaxx();
    const int16_t max_y = getmaxy();
    const int16_t max_colour = getmaxcolor();
    int16_t xasp = 0;
    int16_t yasp = 0;
    getaspectratio(&xasp, &yasp);
    require(yasp == 10000, "the aspect ratio is not over 10000");
    if (screen::active()) {
        require(max_x == screen::mode().width - 1 && max_y == screen::mode().height - 1,
                "getmaxx or getmaxy disagrees with the mode");
        require(max_colour == screen::mode().colours - 1, "getmaxcolor disagrees with the mode");
        require(xasp == screen::mode().xasp, "getaspectratio disagrees with the mode");
    } else {
        require(max_x == 0 && max_y == 0 && max_colour == 0, "queries outside graphics mode");
    }
    const char* message = grapherrormsg(code);
    require(message != nullptr && std::strlen(message) < 64, "grapherrormsg");
    graphresult();
}

// Runs one call read from the input and checks its effect on the screen.
void run_call(Reader& in) {
    const uint8_t call = in.byte() % call_count;
    const bool drawing = call >= call_bar && call <= call_outtextxy;
    const bool active = screen::active();
    if (++calls_since_whole_check >= calls_per_whole_check)
        require_model_everywhere();
    // Each drawing call's box, the area it may change, is checked before the call and after.
    switch (call) {
    case call_initgraph: {
        require_device_colours();
        const int16_t driver = in.number();
        const int16_t mode = in.number();
        start_up(driver, mode);
        return;
    }
    case call_restorecrtmode:
        require_device_colours();
        restorecrtmode();
        require(!screen::active(), "restorecrtmode left graphics mode on");
        require_model_everywhere();
        return;
    case call_bar: {
        const int16_t left = in.number(), top = in.number(), right = in.number(),
                      bottom = in.number();
        const Box box = clipped(Area::between(left, top, right, bottom));
        if (active)
            require_untouched_before(box);
        bar(left, top, right, bottom);
        if (active) {
            model.bar(left, top, right, bottom);
            require_model_in(box, "bar painted other pixels than the model");
        }
        break;
    }
    case call_line: {
        const int16_t x1 = in.number(), y1 = in.number(), x2 = in.number(), y2 = in.number();
        const Box box = clipped(Area::between(x1, y1, x2, y2));
        if (active)
            require_untouched_before(box);
        if (active && pixel_model::Model::models_line(x1, y1, x2, y2)) {
            line(x1, y1, x2, y2);
            model.line(x1, y1, x2, y2);
            require_model_in(box,
                             "a straight or diagonal line painted other pixels than the model");
        } else if (active) {
            draw_line_checked(x1, y1, x2, y2, box);
        } else {
            line(x1, y1, x2, y2);
        }
        break;
    }
    case call_putpixel: {
        const int16_t x = in.number(), y = in.number(), colour = in.number();
        const Box box = clipped(Area::between(x, y, x, y));
        if (active)
            require_untouched_before(box);
        putpixel(x, y, colour);
        if (active) {
            model.putpixel(x, y, colour);
            require_model_in(box, "putpixel painted other pixels than the model");
        }
        break;
    }
    case call_ellipse: {
        const int16_t x = in.number(), y = in.number(), start = in.number(), end = in.number(),
                      rx = in.number(), ry = in.number();
        const Box box = clipped(Area::around(x, y, magnitude(rx), magnitude(ry)));
        if (active) {
            require_untouched_before(box);
            draw_arc_checked(x, y, start, end, rx, ry, box);
        } else {
            ellipse(x, y, start, end, rx, ry);
        }
        break;
    }
    case call_fillellipse: {
        const int16_t x = in.number(), y = in.number(), rx = in.number(), ry = in.number();
        const Box box = clipped(Area::around(x, y, magnitude(rx), magnitude(ry)));
        if (active)
            require_untouched_before(box);
        fillellipse(x, y, rx, ry);
        if (active)
            model_takes_over(box);
        break;
    }
    case call_floodfill: {
        const int16_t x = in.number(), y = in.number(), border = in.number();
        // The fill may reach any pixel: the search below starts from the model's screen.
        if (active)
            require_model_everywhere();
        floodfill(x, y, border);
        if (active) {
            require_flood_fill(x, y, border);
            model_takes_over(whole_screen());
        }
        break;
    }
    case call_outtextxy: {
        const int16_t x = in.number(), y = in.number();
        const std::vector<char> text = in.text();
        // Cells of at most 80 by 80 pixels, the largest text size.
        const int64_t length = static_cast<int64_t>(std::strlen(text.data()));
        const Box box = clipped(Area{x, y, x + 80 * length - 1, y + 79});
        if (active)
            require_untouched_before(box);
        outtextxy(x, y, text.data());
        if (active) {
            model.text(x, y, text.data());
            require_model_in(box, "text painted other pixels than the model");
        }
        break;
    }
    case call_setfillstyle: {
        const int16_t pattern = in.number(), colour = in.number();
        setfillstyle(pattern, colour);
        if (active)
            model.set_fill_style(pattern, colour);
        break;
    }
    case call_setfillpattern: {
        std::vector<uint8_t> pattern(8);
        for (uint8_t& row : pattern)
            row = in.byte();
        const int16_t colour = in.number();
        const uint8_t* rows = in.byte() == 0xFF ? nullptr : pattern.data();
        setfillpattern(rows, colour);
        if (active)
            model.set_fill_pattern(rows, colour);
        break;
    }
    case call_setcolor: {
        const int16_t colour = in.number();
        setcolor(colour);
        if (active)
            model.set_colour(colour);
        break;
    }
    case call_settextstyle: {
        const int16_t font = in.number(), direction = in.number(), size = in.number();
        settextstyle(font, direction, size);
        model.set_text_style(font, direction, size);
        return;
    }
    case call_setlinestyle: {
        const int16_t style = in.number();
        const uint16_t pattern = in.word();
        const int16_t thickness = in.number();
        setlinestyle(style, pattern, thickness);
        return;
    }
    case call_queries:
        run_queries(in.number());
        return;
    case call_registerfarbgidriver: {
        const uint8_t which = in.byte();
        // A driver of the same name that is not one of the linked ones is refused.
        static const bgidriver impostor{"EGAVGA"};
        if (which % 8 >= 6) {
            require(registerfarbgidriver(&impostor) == grInvalidDriver,
                    "an unknown driver was registered");
            graphresult();
        } else {
            require(registerfarbgidriver(drivers[which % 8]) >= 1, "a linked driver was refused");
        }
        return;
    }
    case call_select_display:
        if (in.byte() % 2 == 0) {
            backend::use(backend::none());
        } else {
            terminal::headless::use_offscreen_display();
        }
        return;
    case call_line_burst: {
        const Burst burst = read_burst(in);
        if (active)
            run_line_burst(burst);
        return;
    }
    }
    // Outside graphics mode the screen stays as the model holds it, for the next whole
    // comparison to see.
    if (drawing && !active)
        require_refused_outside_graphics();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    screen::reset_for_tests();
    model.start(0, 0, 2);
    calls_since_whole_check = 0;
    terminal::headless::use_offscreen_display();
    terminal::headless::save_picture_to(nullptr);
    // Mostly every driver, sometimes only some, so that unregistered adapters are tried too.
    const uint8_t registered = in.byte();
    for (int i = 0; i < 6; ++i) {
        if (registered < 0xC0 || (registered & (1 << i)) != 0)
            registerfarbgidriver(drivers[i]);
    }
    // One row past the mode table stands for detection.
    const std::span<const raster::DeviceMode> modes = raster::all_modes();
    const size_t choice = in.byte() % (modes.size() + 1);
    if (choice == modes.size()) {
        start_up(DETECT, 0);
    } else {
        start_up(modes[choice].driver, modes[choice].mode);
    }
    for (int calls = 0; calls < max_calls && !in.empty(); ++calls)
        run_call(in);
    require_model_everywhere();
    require_device_colours();
    screen::reset_for_tests();
    return 0;
}
