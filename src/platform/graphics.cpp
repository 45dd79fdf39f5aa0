// The graphics library: driver registration, graphics start-up, the drawing state and every
// drawing call, on an 8-bit colour-index surface of the mode's size. Sections:
//   drivers      - the six linked drivers and the adapters each one serves
//   state        - the library's one global state and the colour mapping
//   start-up     - initgraph, restorecrtmode, errors
//   queries      - sizes, colours, aspect
//   settings     - text, line, colour and fill styles
//   drawing      - bar, line, putpixel, ellipse, fillellipse, floodfill, outtextxy
#include "platform/graphics.h"

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/raster/deferred_fills.h"
#include "platform/raster/devices.h"
#include "platform/raster/fill_patterns.h"
#include "platform/raster/primitives.h"
#include "platform/screen.h"

// ---- drivers ----

const bgidriver att_driver{"ATT"};
const bgidriver cga_driver{"CGA"};
const bgidriver egavga_driver{"EGAVGA"};
const bgidriver herc_driver{"HERC"};
const bgidriver ibm8514_driver{"IBM8514"};
const bgidriver pc3270_driver{"PC3270"};

namespace {

struct DriverFile {
    const bgidriver* driver;
    int16_t adapters[4]; // the driver numbers it serves; 0 ends the list
};

// clang-format off
constexpr DriverFile driver_files[] = {
    {&att_driver,     {8}},
    {&cga_driver,     {1, 2}},
    {&egavga_driver,  {3, 4, 5, 9}},
    {&herc_driver,    {7}},
    {&ibm8514_driver, {6}},
    {&pc3270_driver,  {10}},
};
// clang-format on
constexpr int driver_file_count = sizeof(driver_files) / sizeof(driver_files[0]);

// ---- state ----

constexpr int16_t detected_driver = 9; // VGA
constexpr int16_t detected_mode = 2;   // VGAHI
constexpr int max_text_scale = 10;

struct Library {
    bool registered[driver_file_count] = {};
    bool active = false;
    const raster::DeviceMode* mode = nullptr;
    raster::Surface surface;
    uint8_t colour = 0;
    raster::FillStyle fill;
    int text_scale = 1;
    int16_t error = grOk;
    uint64_t changes = 0; // calls that may have changed the surface
    // Bars, horizontal and vertical lines and single pixels drawn back to back (the grid, the
    // gratings, the ramp, the colour steps) wait here and are then written together down the
    // screen: the same pixels, far fewer stores. Every other drawing call, and every look at
    // the surface, writes them first.
    raster::DeferredFills waiting;
};
Library lib;

bool served_by_registered_driver(int16_t adapter) {
    for (int i = 0; i < driver_file_count; ++i)
        for (int16_t served : driver_files[i].adapters)
            if (served == adapter && lib.registered[i])
                return true;
    return false;
}

int16_t max_colour() {
    return static_cast<int16_t>(lib.mode->colours - 1);
}

// Colour numbers above the device's largest: on two colours every non-zero number is colour
// 1, otherwise only the low bits that the device has count.
uint8_t device_colour(int16_t colour) {
    if (lib.mode->colours == 2)
        return colour != 0 ? 1 : 0;
    return static_cast<uint8_t>(colour & max_colour());
}

// Every drawing call needs graphics mode; outside it the call only records the error.
bool in_graphics_mode() {
    if (lib.active)
        return true;
    lib.error = grNoInitGraph;
    return false;
}

// The surface with every waiting rectangle written, as it is to be looked at.
raster::Surface& written_surface() {
    lib.waiting.draw(lib.surface);
    return lib.surface;
}

// The one way to the surface for a call that draws at once: it sees the waiting rectangles
// under what it draws, and the change is counted for the display.
raster::Surface& drawing_surface() {
    ++lib.changes;
    return written_surface();
}

void fill_later(int x1, int y1, int x2, int y2, const raster::FillStyle& fill) {
    ++lib.changes;
    lib.waiting.add(lib.surface, x1, y1, x2, y2, fill);
}

} // namespace

int16_t registerfarbgidriver(const bgidriver* driver) {
    for (int i = 0; i < driver_file_count; ++i) {
        if (driver_files[i].driver == driver) {
            lib.registered[i] = true;
            return driver_files[i].adapters[0];
        }
    }
    lib.error = grInvalidDriver;
    return grInvalidDriver;
}

// ---- start-up ----

void initgraph(int16_t* graphdriver, int16_t* graphmode, const char* /*pathtodriver*/) {
    const backend::Display* display = backend::current().display;
    int16_t driver = *graphdriver;
    int16_t mode = *graphmode;
    if (driver == DETECT) {
        if (display == nullptr) {
            lib.error = grNotDetected;
            return;
        }
        driver = detected_driver;
        mode = detected_mode;
    }
    if (driver < 1 || driver > 10) {
        lib.error = grInvalidDriver;
        return;
    }
    const raster::DeviceMode* found = raster::find_mode(driver, mode);
    if (found == nullptr) {
        lib.error = grInvalidMode;
        return;
    }
    // The library holds no driver files: an adapter needs its linked driver registered.
    if (!served_by_registered_driver(driver)) {
        lib.error = grFileNotFound;
        return;
    }
    if (display == nullptr || !display->open(*found)) {
        lib.error = grNotDetected;
        return;
    }
    lib.mode = found;
    lib.waiting.discard();
    lib.surface.resize(found->width, found->height);
    lib.active = true;
    lib.colour = device_colour(max_colour());
    lib.fill = raster::solid_fill(lib.colour);
    lib.text_scale = 1;
    lib.error = grOk;
    *graphdriver = driver;
    *graphmode = mode;
}

void restorecrtmode() {
    if (!lib.active)
        return;
    written_surface();
    if (const backend::Display* display = backend::current().display)
        display->close();
    lib.active = false;
}

int16_t graphresult() {
    const int16_t code = lib.error;
    lib.error = grOk;
    return code;
}

const char* grapherrormsg(int16_t errorcode) {
    switch (errorcode) {
    case grOk:
        return "No error";
    case grNoInitGraph:
        return "Graphics not initialized (use initgraph)";
    case grNotDetected:
        return "Graphics hardware not detected";
    case grFileNotFound:
        return "Device driver not linked into the program";
    case grInvalidDriver:
        return "Invalid device driver";
    case grNoLoadMem:
        return "Not enough memory to load driver";
    case grInvalidMode:
        return "Invalid graphics mode for selected driver";
    case grError:
        return "Graphics error";
    default:
        break;
    }
    static char unknown[40];
    std::snprintf(unknown, sizeof unknown, "Graphics error (%d)", errorcode);
    return unknown;
}

// ---- queries ----

int16_t getmaxx() {
    return lib.active ? static_cast<int16_t>(lib.mode->width - 1) : 0;
}
int16_t getmaxy() {
    return lib.active ? static_cast<int16_t>(lib.mode->height - 1) : 0;
}
int16_t getmaxcolor() {
    return lib.active ? max_colour() : 0;
}

void getaspectratio(int16_t* xasp, int16_t* yasp) {
    *xasp = lib.active ? lib.mode->xasp : raster::aspect_yasp;
    *yasp = raster::aspect_yasp;
}

// ---- settings ----

// Only the built-in 8 by 8 font, written horizontally, is linked in.
void settextstyle(int16_t font, int16_t direction, int16_t charsize) {
    if (font != 0 || direction != 0) {
        lib.error = grError;
        return;
    }
    lib.text_scale = charsize < 1 ? 1 : (charsize > max_text_scale ? max_text_scale : charsize);
}

// Lines are solid and one pixel wide; other styles are not provided and are refused.
void setlinestyle(int16_t linestyle, uint16_t /*upattern*/, int16_t thickness) {
    if (linestyle != 0 || thickness != 1)
        lib.error = grError;
}

void setcolor(int16_t color) {
    if (in_graphics_mode())
        lib.colour = device_colour(color);
}

void setfillstyle(int16_t pattern, int16_t color) {
    if (!in_graphics_mode())
        return;
    if (pattern < 0 || pattern > raster::last_predefined_style) {
        lib.error = grError;
        return;
    }
    lib.fill.pattern = raster::predefined_pattern(pattern);
    lib.fill.colour = device_colour(color);
}

void setfillpattern(const uint8_t* upattern, int16_t color) {
    if (!in_graphics_mode())
        return;
    if (upattern == nullptr || color < 0 || color > max_colour()) {
        lib.error = grError;
        return;
    }
    for (int row = 0; row < 8; ++row)
        lib.fill.pattern[row] = upattern[row];
    lib.fill.colour = static_cast<uint8_t>(color);
}

// ---- drawing ----

void bar(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (in_graphics_mode())
        fill_later(left, top, right, bottom, lib.fill);
}

// A horizontal or vertical line is a rectangle one pixel across.
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!in_graphics_mode())
        return;
    if (x1 == x2 || y1 == y2) {
        fill_later(x1, y1, x2, y2, raster::solid_fill(lib.colour));
        return;
    }
    raster::draw_line(drawing_surface(), x1, y1, x2, y2, lib.colour);
}

void putpixel(int16_t x, int16_t y, int16_t color) {
    if (in_graphics_mode())
        fill_later(x, y, x, y, raster::solid_fill(device_colour(color)));
}

void ellipse(int16_t x, int16_t y, int16_t stangle, int16_t endangle, int16_t xradius,
             int16_t yradius) {
    if (in_graphics_mode())
        raster::draw_arc(drawing_surface(), x, y, stangle, endangle, xradius, yradius, lib.colour);
}

void fillellipse(int16_t x, int16_t y, int16_t xradius, int16_t yradius) {
    if (in_graphics_mode())
        raster::fill_ellipse(drawing_surface(), x, y, xradius, yradius, lib.fill, lib.colour);
}

void floodfill(int16_t x, int16_t y, int16_t border) {
    if (in_graphics_mode())
        raster::flood_fill(drawing_surface(), x, y, device_colour(border), lib.fill);
}

void outtextxy(int16_t x, int16_t y, const char* textstring) {
    if (in_graphics_mode() && textstring != nullptr)
        raster::draw_text(drawing_surface(), x, y, textstring, lib.text_scale, lib.colour);
}

// ---- the screen as the back ends and the tests see it ----

namespace screen {

bool active() {
    return lib.active;
}
const raster::Surface& surface() {
    return written_surface();
}
raster::Surface& surface_for_drawing() {
    return drawing_surface();
}
uint64_t drawing_calls() {
    return lib.changes;
}
const raster::DeviceMode& mode() {
    return *lib.mode;
}
int16_t driver() {
    return lib.mode->driver;
}
int16_t mode_number() {
    return lib.mode->mode;
}

void reset_for_tests() {
    lib = Library{};
}

} // namespace screen
