// Fuzzes the graphics library. An input is a mode to start in and the drivers registered, then
// a bounded sequence of library calls with arbitrary arguments: start-up in any driver and mode,
// every drawing call, every setting and every query. AddressSanitizer sees any access outside
// the surface's buffer; the checks here see what it cannot: a pixel changed outside the area
// that a call may touch (a write that wraps into the next row stays inside the buffer), a colour
// the device does not have, a flood fill that paints other than the region its seed reaches,
// and queries that disagree with the mode in use. Beside the library runs a plain per-pixel
// model (pixel_model.h) of putpixel, bar, horizontal, vertical and 45-degree lines and text,
// compared pixel for pixel after each of them; lines of other slopes and arcs are held to the
// properties that pin them down (their ends, one pixel per step, the same pixels both ways, the
// rim's distance from the centre, symmetry and connectivity).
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
#include "platform/graphics.h"
#include "platform/host/display.h"
#include "platform/host/headless_display.h"
#include "platform/raster/devices.h"
#include "platform/screen.h"

namespace {

// Enough calls to build up any state worth testing; few enough that one input stays fast on
// the largest screen.
constexpr int max_calls = 24;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "graphics fuzz: %s\n", what);
    std::abort();
}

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
    static Area nothing() { return Area{}; }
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

// The surface as it was before a call, kept between calls to save allocations.
std::vector<uint8_t> before;

void take_snapshot() {
    before = screen::surface().pixels;
}

// Every pixel outside the area is as it was before the call.
void require_unchanged_outside(const Area& area) {
    const raster::Surface& surface = screen::surface();
    require(surface.pixels.size() == before.size(), "a drawing call resized the surface");
    const int64_t width = surface.width;
    for (int y = 0; y < surface.height; ++y) {
        const uint8_t* now = surface.row(y);
        const uint8_t* was = before.data() + static_cast<size_t>(y) * surface.width;
        int64_t left = std::max<int64_t>(area.left, 0);
        int64_t right = std::min<int64_t>(area.right, width - 1);
        if (y < area.top || y > area.bottom || left > right) {
            left = width;
            right = width - 1;
        }
        require(std::memcmp(now, was, static_cast<size_t>(std::min(left, width))) == 0,
                "a pixel left of or beside the call's area changed");
        if (right + 1 < width) {
            require(std::memcmp(now + right + 1, was + right + 1,
                                static_cast<size_t>(width - right - 1)) == 0,
                    "a pixel right of the call's area changed");
        }
    }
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
    const size_t pixels = before.size();
    const uint8_t border = device_colour(border_number);
    static std::vector<uint8_t> reached;
    static std::vector<int32_t> queue;
    reached.assign(pixels, 0);
    if (queue.size() < pixels)
        queue.resize(pixels);
    int32_t* const waiting = queue.data();
    uint8_t* const seen = reached.data();
    const uint8_t* const was = before.data();
    size_t queued = 0;
    if (x >= 0 && y >= 0 && x < width && y < height &&
        was[static_cast<size_t>(y) * width + x] != border) {
        waiting[queued++] = y * width + x;
        seen[static_cast<size_t>(y) * width + x] = 1;
    }
    for (size_t next = 0; next < queued; ++next) {
        const int32_t at = waiting[next];
        const int px = at % width;
        const int py = at / width;
        const int32_t neighbours[4] = {px > 0 ? at - 1 : -1, px < width - 1 ? at + 1 : -1,
                                       py > 0 ? at - width : -1, py < height - 1 ? at + width : -1};
        for (const int32_t neighbour : neighbours) {
            if (neighbour >= 0 && seen[neighbour] == 0 && was[neighbour] != border) {
                seen[neighbour] = 1;
                waiting[queued++] = neighbour;
            }
        }
    }
    int phase_colour[64];
    std::fill(std::begin(phase_colour), std::end(phase_colour), -1);
    const uint8_t* const now = surface.pixels.data();
    for (size_t i = 0; i < pixels; ++i) {
        if (seen[i] == 0) {
            if (now[i] != was[i])
                fail("flood fill changed a pixel its seed does not reach");
            continue;
        }
        const int px = static_cast<int>(i % static_cast<size_t>(width));
        const int py = static_cast<int>(i / static_cast<size_t>(width));
        int& expected = phase_colour[(py & 7) * 8 + (px & 7)];
        if (expected < 0)
            expected = now[i];
        if (now[i] != expected)
            fail("flood fill painted one pattern phase in two colours");
    }
}

// ---- the reference model and the properties ----

pixel_model::Model model;

// The screen is exactly what the model painted on the screen as it was before the call.
void require_model(const char* what) {
    require(screen::surface().pixels == model.pixels, what);
}

// Turns each pixel into 1 where it is not the background, 0 where it is. Like the other loops
// over every pixel in this test code, it runs without the sanitizers, which would otherwise
// dominate the time of each input; it only touches the vector's own elements.
__attribute__((no_sanitize("address", "undefined"))) void
mark_painted(uint8_t* pixels, size_t count, uint8_t background) {
    for (size_t i = 0; i < count; ++i)
        pixels[i] = pixels[i] != background ? 1 : 0;
}

// The pixels that draw paints, found by drawing once more on a screen of one other colour;
// the screen is then put back as it was. Returns one flag per pixel.
template <typename Draw> std::vector<uint8_t> painted_by(Draw draw) {
    static std::vector<uint8_t> kept;
    kept = screen::surface().pixels;
    const uint8_t background = model.colour == 0 ? 1 : 0;
    std::vector<uint8_t>& pixels = screen::surface_for_drawing().pixels;
    std::fill(pixels.begin(), pixels.end(), background);
    draw();
    std::vector<uint8_t> painted = screen::surface().pixels;
    mark_painted(painted.data(), painted.size(), background);
    screen::surface_for_drawing().pixels = kept;
    return painted;
}

bool painted_at(const std::vector<uint8_t>& painted, int64_t x, int64_t y) {
    return model.on_screen(x, y) &&
           painted[static_cast<size_t>(y) * model.width + static_cast<size_t>(x)] != 0;
}

// Calls visit(x, y) for each painted pixel, skipping eight unpainted ones at a time: the
// pixels of a line or an arc are few beside the screen's.
template <typename Visit>
__attribute__((no_sanitize("address", "undefined"))) void
for_each_painted(const std::vector<uint8_t>& painted, Visit visit) {
    const size_t count = painted.size();
    const uint8_t* const flags = painted.data();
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
            visit(static_cast<int64_t>(i % static_cast<size_t>(model.width)),
                  static_cast<int64_t>(i / static_cast<size_t>(model.width)));
        ++i;
    }
}

// The screen after the call is the screen before it with the painted pixels in the colour.
void require_painted_in_colour(const std::vector<uint8_t>& painted, const char* what) {
    for_each_painted(painted, [&](int64_t x, int64_t y) { model.plot(x, y, model.colour); });
    require_model(what);
}

// A line of any other slope: both ends where they are on the screen, at most one pixel in each
// column (for a line wider than tall; rows otherwise) and exactly one where the true line is
// well inside the screen, each pixel within half a pixel of the true line across it, and the
// same pixels drawn from either end.
void require_line_properties(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const std::vector<uint8_t> forward = painted_by([&] { line(x1, y1, x2, y2); });
    const std::vector<uint8_t> backward = painted_by([&] { line(x2, y2, x1, y1); });
    require(forward == backward, "a line from a to b differs from the line from b to a");
    require_painted_in_colour(forward, "a line painted other than its own pixels");
    require(!model.on_screen(x1, y1) || painted_at(forward, x1, y1), "a line missed its start");
    require(!model.on_screen(x2, y2) || painted_at(forward, x2, y2), "a line missed its end");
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
// screen is also symmetric about both of its axes and joined: every pixel touches another.
void require_arc_properties(int16_t x, int16_t y, int16_t start, int16_t end, int16_t rx,
                            int16_t ry) {
    const std::vector<uint8_t> painted = painted_by([&] { ellipse(x, y, start, end, rx, ry); });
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
            require(painted_at(painted, 2 * x - px, py) && painted_at(painted, px, 2 * y - py),
                    "a whole ellipse is not symmetric about its axes");
            bool joined = false;
            for (int ny = -1; ny <= 1 && !joined; ++ny)
                for (int nx = -1; nx <= 1 && !joined; ++nx)
                    joined = (nx != 0 || ny != 0) && painted_at(painted, px + nx, py + ny);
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

// Draws the burst of lines and bars; with look_each, looks at the screen after every call,
// which makes the library write whatever it holds back. Returns the area they may touch.
Area draw_burst(const Burst& burst, bool look_each) {
    Area area{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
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
        const auto x = static_cast<int16_t>(burst.x + i * burst.dx);
        const auto y1 = static_cast<int16_t>(burst.y1 + i * burst.dy);
        const auto y2 = static_cast<int16_t>(burst.y2 - i * burst.dy);
        const bool slanted = burst.slant_every != 0 && i % burst.slant_every == 0;
        const bool a_bar = burst.bar_every != 0 && i % burst.bar_every == 0;
        const auto x2 = static_cast<int16_t>(a_bar ? x + burst.bar_width : slanted ? x + 1 : x);
        if (a_bar)
            bar(x, y1, x2, y2);
        else
            line(x, y1, x2, y2);
        if (look_each)
            screen::surface();
        area.left = std::min<int64_t>({area.left, x, x2});
        area.right = std::max<int64_t>({area.right, x, x2});
        area.top = std::min<int64_t>({area.top, y1, y2});
        area.bottom = std::max<int64_t>({area.bottom, y1, y2});
    }
    return area;
}

// The burst drawn at once and drawn with a look after every call, from the same screen, gives
// the same pixels, and neither changes one outside the lines' area.
void run_line_burst(const Burst& burst) {
    take_snapshot();
    draw_burst(burst, false);
    static std::vector<uint8_t> at_once;
    at_once = screen::surface().pixels;
    screen::surface_for_drawing().pixels = before;
    const Area area = draw_burst(burst, true);
    require(screen::surface().pixels == at_once,
            "lines and bars drawn back to back differ from the same drawn one at a time");
    require_unchanged_outside(area);
}

void start_up(int16_t driver, int16_t mode) {
    const bool was_active = screen::active();
    if (was_active)
        take_snapshot();
    const int16_t asked_driver = driver;
    const int16_t asked_mode = mode;
    initgraph(&driver, &mode, "");
    const int16_t result = graphresult();
    if (result != grOk) {
        require(driver == asked_driver && mode == asked_mode,
                "a failed initgraph changed its arguments");
        require(screen::active() == was_active, "a failed initgraph changed graphics mode");
        if (was_active)
            require_unchanged_outside(Area::nothing());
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
    if (drawing || (!active && call >= call_setfillstyle && call <= call_setcolor))
        take_snapshot();
    if (drawing && active)
        model.pixels = before;
    Area area = Area::nothing();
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
        return;
    case call_bar: {
        const int16_t left = in.number(), top = in.number(), right = in.number(),
                      bottom = in.number();
        bar(left, top, right, bottom);
        area = Area::between(left, top, right, bottom);
        if (active) {
            model.bar(left, top, right, bottom);
            require_model("bar painted other pixels than the model");
        }
        break;
    }
    case call_line: {
        const int16_t x1 = in.number(), y1 = in.number(), x2 = in.number(), y2 = in.number();
        line(x1, y1, x2, y2);
        area = Area::between(x1, y1, x2, y2);
        if (active && pixel_model::Model::models_line(x1, y1, x2, y2)) {
            model.line(x1, y1, x2, y2);
            require_model("a straight or diagonal line painted other pixels than the model");
        } else if (active) {
            require_line_properties(x1, y1, x2, y2);
        }
        break;
    }
    case call_putpixel: {
        const int16_t x = in.number(), y = in.number(), colour = in.number();
        putpixel(x, y, colour);
        area = Area::between(x, y, x, y);
        if (active) {
            model.putpixel(x, y, colour);
            require_model("putpixel painted other pixels than the model");
        }
        break;
    }
    case call_ellipse: {
        const int16_t x = in.number(), y = in.number(), start = in.number(), end = in.number(),
                      rx = in.number(), ry = in.number();
        ellipse(x, y, start, end, rx, ry);
        area = Area::around(x, y, magnitude(rx), magnitude(ry));
        if (active)
            require_arc_properties(x, y, start, end, rx, ry);
        break;
    }
    case call_fillellipse: {
        const int16_t x = in.number(), y = in.number(), rx = in.number(), ry = in.number();
        fillellipse(x, y, rx, ry);
        area = Area::around(x, y, magnitude(rx), magnitude(ry));
        break;
    }
    case call_floodfill: {
        const int16_t x = in.number(), y = in.number(), border = in.number();
        floodfill(x, y, border);
        if (active) {
            require_flood_fill(x, y, border);
            return;
        }
        break;
    }
    case call_outtextxy: {
        const int16_t x = in.number(), y = in.number();
        const std::vector<char> text = in.text();
        outtextxy(x, y, text.data());
        if (active) {
            model.text(x, y, text.data());
            require_model("text painted other pixels than the model");
        }
        // Cells of at most 80 by 80 pixels, the largest text size.
        const int64_t length = static_cast<int64_t>(std::strlen(text.data()));
        area = Area{x, y, x + 80 * length - 1, y + 79};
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
            host::display::select(nullptr);
        } else {
            host::headless::use_offscreen_display();
        }
        return;
    case call_line_burst: {
        const Burst burst = read_burst(in);
        if (active)
            run_line_burst(burst);
        return;
    }
    }
    if (!active) {
        require_refused_outside_graphics();
        require_unchanged_outside(Area::nothing());
        return;
    }
    if (drawing)
        require_unchanged_outside(area);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    screen::reset_for_tests();
    host::headless::use_offscreen_display();
    host::headless::save_picture_to(nullptr);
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
    require_device_colours();
    screen::reset_for_tests();
    return 0;
}
