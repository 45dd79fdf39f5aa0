#include "platform/raster/palettes.h"

namespace raster::palettes {

namespace {

constexpr std::array<Rgb, 16> standard_colours{{
    {0x00, 0x00, 0x00}, //  0 black
    {0x00, 0x00, 0xAA}, //  1 blue
    {0x00, 0xAA, 0x00}, //  2 green
    {0x00, 0xAA, 0xAA}, //  3 cyan
    {0xAA, 0x00, 0x00}, //  4 red
    {0xAA, 0x00, 0xAA}, //  5 magenta
    {0xAA, 0x55, 0x00}, //  6 brown
    {0xAA, 0xAA, 0xAA}, //  7 light grey
    {0x55, 0x55, 0x55}, //  8 dark grey
    {0x55, 0x55, 0xFF}, //  9 light blue
    {0x55, 0xFF, 0x55}, // 10 light green
    {0x55, 0xFF, 0xFF}, // 11 light cyan
    {0xFF, 0x55, 0x55}, // 12 light red
    {0xFF, 0x55, 0xFF}, // 13 light magenta
    {0xFF, 0xFF, 0x55}, // 14 yellow
    {0xFF, 0xFF, 0xFF}, // 15 white
}};

// The CGA's four-colour palettes: black, then three fixed colours of the standard set.
constexpr std::array<std::array<Rgb, 4>, 4> cga_colours{{
    {{standard_colours[0], standard_colours[2], standard_colours[4], standard_colours[6]}},
    {{standard_colours[0], standard_colours[3], standard_colours[5], standard_colours[7]}},
    {{standard_colours[0], standard_colours[10], standard_colours[12], standard_colours[14]}},
    {{standard_colours[0], standard_colours[11], standard_colours[13], standard_colours[15]}},
}};

constexpr std::array<Rgb, 4> ega64_colours{{
    standard_colours[0],
    standard_colours[3],
    standard_colours[5],
    standard_colours[15],
}};

constexpr std::array<Rgb, 2> mono_colours{{standard_colours[0], standard_colours[15]}};

// The VGA DAC holds six bits per component; widen them to eight bits.
constexpr uint8_t widen(int dac) {
    return static_cast<uint8_t>((dac << 2) | (dac >> 4));
}

// The default 256-colour palette: the sixteen standard colours, a sixteen-step grey ramp, then
// nine rings of 24 hues (three intensities, each at three saturations), then eight blacks.
// Each ring walks blue, magenta, red, yellow, green, cyan and back towards blue, moving one
// component at a time through five levels from the ring's low value to its high value.
constexpr std::array<int, 16> grey_ramp{0,  5,  8,  11, 14, 17, 20, 24,
                                        28, 32, 36, 40, 45, 50, 56, 63};

struct Ring {
    std::array<int, 5> levels; // low to high, in DAC units
};
constexpr std::array<Ring, 9> rings{{
    {{0, 16, 31, 47, 63}},  // bright, saturated
    {{31, 39, 47, 55, 63}}, // bright, pale
    {{45, 49, 54, 58, 63}}, // bright, paler
    {{0, 7, 14, 21, 28}},   // dim, saturated
    {{14, 17, 21, 24, 28}}, // dim, pale
    {{20, 22, 24, 26, 28}}, // dim, paler
    {{0, 4, 8, 12, 16}},    // dark, saturated
    {{8, 10, 12, 14, 16}},  // dark, pale
    {{11, 12, 13, 15, 16}}, // dark, paler
}};

// One hue of a ring: which level each component has at step 0 to 23.
constexpr Rgb ring_colour(const Ring& ring, int step) {
    const int segment = step / 4;
    const int rise = step % 4; // levels climbed within the segment
    const int fall = 4 - rise; // levels left to descend
    int r = 0, g = 0, b = 0;
    const int high = 4, low = 0;
    switch (segment) {
    case 0:
        r = rise;
        g = low;
        b = high;
        break; // blue to magenta: red rises
    case 1:
        r = high;
        g = low;
        b = fall;
        break; // magenta to red: blue falls
    case 2:
        r = high;
        g = rise;
        b = low;
        break; // red to yellow: green rises
    case 3:
        r = fall;
        g = high;
        b = low;
        break; // yellow to green: red falls
    case 4:
        r = low;
        g = high;
        b = rise;
        break; // green to cyan: blue rises
    default:
        r = low;
        g = fall;
        b = high;
        break; // cyan to blue: green falls
    }
    return {widen(ring.levels[r]), widen(ring.levels[g]), widen(ring.levels[b])};
}

constexpr std::array<Rgb, 256> make_vga256() {
    std::array<Rgb, 256> palette{};
    for (int i = 0; i < 16; ++i)
        palette[i] = standard_colours[i];
    for (int i = 0; i < 16; ++i) {
        const uint8_t v = widen(grey_ramp[i]);
        palette[16 + i] = {v, v, v};
    }
    for (int ring = 0; ring < 9; ++ring)
        for (int step = 0; step < 24; ++step)
            palette[32 + ring * 24 + step] = ring_colour(rings[ring], step);
    for (int i = 248; i < 256; ++i)
        palette[i] = {0, 0, 0};
    return palette;
}

constexpr std::array<Rgb, 256> vga256_colours = make_vga256();

} // namespace

std::span<const Rgb> standard16() {
    return standard_colours;
}
std::span<const Rgb> cga(int palette) {
    return cga_colours[palette & 3];
}
std::span<const Rgb> ega64_high() {
    return ega64_colours;
}
std::span<const Rgb> black_and_white() {
    return mono_colours;
}
std::span<const Rgb> vga256() {
    return vga256_colours;
}

} // namespace raster::palettes
