/*
 * Answers lookups of graphics modes by driver and mode number from two static stores. A compact
 * row table is expanded once into full entries, adding the pixel aspect and palette that each row
 * implies. Beside it sits a single replaceable slot for a custom size, which lookups try first.
 * Callers get pointers or spans into these stores, so nothing is allocated or freed.
 */
#include "platform/raster/devices.h"

#include <algorithm>
#include <charconv>

#include "platform/raster/palettes.h"

namespace raster {

// The width must not be zero. Adding half the denominator rounds to nearest for positive sizes:
// 640x200 gives 8000000 / 1920 = 4166.67, stored as 4167. The 64-bit products matter because 40000
// * height passes the 32-bit range above a height of 53687.
int16_t xasp_for(int width, int height) {
    const int64_t numerator = int64_t{aspect_yasp} * 4 * height;
    const int64_t denominator = int64_t{3} * width;
    return static_cast<int16_t>((numerator + denominator / 2) / denominator);
}

namespace {

struct ModeRow {
    int16_t driver;
    int16_t mode;
    const char* driver_name;
    const char* mode_name;
    int width;
    int height;
    int colours;
};

// Every adapter's modes. The palette of each follows from its colour count (and, for the
// four-colour CGA-style modes, from the mode number).
// clang-format off
constexpr ModeRow mode_rows[] = {
    {1,  0, "CGA",     "CGAC0",     320,  200, 4},
    {1,  1, "CGA",     "CGAC1",     320,  200, 4},
    {1,  2, "CGA",     "CGAC2",     320,  200, 4},
    {1,  3, "CGA",     "CGAC3",     320,  200, 4},
    {1,  4, "CGA",     "CGAHI",     640,  200, 2},
    {2,  0, "MCGA",    "MCGAC0",    320,  200, 4},
    {2,  1, "MCGA",    "MCGAC1",    320,  200, 4},
    {2,  2, "MCGA",    "MCGAC2",    320,  200, 4},
    {2,  3, "MCGA",    "MCGAC3",    320,  200, 4},
    {2,  4, "MCGA",    "MCGAMED",   640,  200, 2},
    {2,  5, "MCGA",    "MCGAHI",    640,  480, 2},
    {3,  0, "EGA",     "EGALO",     640,  200, 16},
    {3,  1, "EGA",     "EGAHI",     640,  350, 16},
    {4,  0, "EGA64",   "EGA64LO",   640,  200, 16},
    {4,  1, "EGA64",   "EGA64HI",   640,  350, 4},
    {5,  0, "EGAMONO", "EGAMONOHI", 640,  350, 2},
    {6,  0, "IBM8514", "IBM8514LO", 640,  480, 256},
    {6,  1, "IBM8514", "IBM8514HI", 1024, 768, 256},
    {7,  0, "HGC",     "HGCHI",     720,  348, 2},
    {8,  0, "ATT400",  "ATT400C0",  320,  200, 4},
    {8,  1, "ATT400",  "ATT400C1",  320,  200, 4},
    {8,  2, "ATT400",  "ATT400C2",  320,  200, 4},
    {8,  3, "ATT400",  "ATT400C3",  320,  200, 4},
    {8,  4, "ATT400",  "ATT400MED", 640,  200, 2},
    {8,  5, "ATT400",  "ATT400HI",  640,  400, 2},
    {9,  0, "VGA",     "VGALO",     640,  200, 16},
    {9,  1, "VGA",     "VGAMED",    640,  350, 16},
    {9,  2, "VGA",     "VGAHI",     640,  480, 16},
    {10, 0, "PC3270",  "PC3270HI",  720,  350, 2},
};
// clang-format on
constexpr int mode_count = sizeof(mode_rows) / sizeof(mode_rows[0]);

std::span<const Rgb> palette_for(const ModeRow& row) {
    switch (row.colours) {
    case 2:
        return palettes::black_and_white();
    case 4:
        // Driver 4 has to be tested first: its four-colour row has mode 1, which would otherwise
        // pick CGA palette 1.
        return row.driver == 4 ? palettes::ega64_high() : palettes::cga(row.mode);
    case 16:
        return palettes::standard16();
    default:
        return palettes::vga256();
    }
}

std::array<DeviceMode, mode_count> make_modes() {
    std::array<DeviceMode, mode_count> modes{};
    for (int i = 0; i < mode_count; ++i) {
        const ModeRow& row = mode_rows[i];
        modes[i] = DeviceMode{
            row.driver,      row.mode,   row.driver_name, row.mode_name,
            row.width,       row.height, row.colours,     xasp_for(row.width, row.height),
            palette_for(row)};
    }
    return modes;
}

// Filled through a function call, so static initialisers in other source files must not count on
// its contents.
const std::array<DeviceMode, mode_count> modes = make_modes();

// ---- a VGA mode of the user's size ----

struct CustomMode {
    bool set = false;
    char name[32] = {};
    // Its mode_name points into name above, so a copy of this struct would still refer to the
    // original's text.
    DeviceMode mode{};
};
CustomMode custom;

} // namespace

void use_custom_vga_mode(int width, int height) {
    // "VGA 1920x1080"; at most 4 + 11 + 1 + 11 characters and the terminating zero. The
    // numbers go through to_chars: printf would bring much of the C library's formatting code
    // and tables into the run's memory for this one name.
    static_assert(sizeof custom.name >= 28);
    // Keeps the final byte out of reach of to_chars, which writes no terminator itself.
    char* const last = custom.name + sizeof custom.name - 1;
    char* end = std::copy_n("VGA ", 4, custom.name);
    end = std::to_chars(end, last, width).ptr;
    *end++ = 'x';
    end = std::to_chars(end, last, height).ptr;
    *end = '\0';
    // The aspect is set directly to 10000 for square pixels; xasp_for would assume a 4:3 screen
    // and give 7500 for 1920x1080.
    custom.mode = DeviceMode{
        custom_vga_driver, custom_vga_mode_number, "VGA", custom.name, width, height, 256,
        aspect_yasp,       palettes::vga256()};
    custom.set = true;
}

// Pointers handed out earlier stay valid but now see an emptied mode, with zero sizes and null
// names.
void clear_custom_vga_mode() {
    custom = CustomMode{};
}

const DeviceMode* custom_vga_mode() {
    return custom.set ? &custom.mode : nullptr;
}

const DeviceMode* find_mode(int16_t driver, int16_t mode) {
    // Must come before the table search, since the table has its own row for driver 9, mode 2 and
    // would return that 640x480 entry.
    if (custom.set && driver == custom_vga_driver && mode == custom_vga_mode_number)
        return &custom.mode;
    for (const DeviceMode& m : modes)
        if (m.driver == driver && m.mode == mode)
            return &m;
    return nullptr;
}

std::span<const DeviceMode> all_modes() {
    return modes;
}

} // namespace raster
