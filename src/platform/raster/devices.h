// The device table: every driver and mode that the graphics library knows, with its size,
// colour count, pixel aspect and palette. These are facts of the real adapters.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/raster/rgb.h"

namespace raster {

struct DeviceMode {
    int16_t driver;          // 1 to 10
    int16_t mode;            // the driver's own mode number
    const char* driver_name; // "VGA"
    const char* mode_name;   // "VGAHI"
    int width;
    int height;
    int colours;                  // 2, 4, 16 or 256
    int16_t xasp;                 // a pixel's width over its height, yasp = 10000
    std::span<const Rgb> palette; // one entry per colour
};

constexpr int16_t aspect_yasp = 10000;

// The mode, or nullptr when the driver has no such mode.
const DeviceMode* find_mode(int16_t driver, int16_t mode);

// Every mode of every driver, in driver order.
std::span<const DeviceMode> all_modes();

// 10000 * 4 * height / (3 * width), rounded: a pixel's width over its height on a 4:3 screen.
int16_t xasp_for(int width, int height);

// ---- a VGA mode of the user's size ----
// Driver VGA can carry one more mode of any size, with the VGA's 256 default colours and
// square pixels. While it is set, find_mode gives it in place of VGA's default mode (VGAHI,
// mode 2), so that detection and the VGA driver without a mode word choose it. all_modes
// keeps listing the adapters' own modes only. Set it before graphics start-up; the library
// keeps a pointer to the mode in use. Whether the card can be drawn at a size is for the
// caller to check first.
constexpr int16_t custom_vga_driver = 9;
constexpr int16_t custom_vga_mode_number = 2;

void use_custom_vga_mode(int width, int height);
void clear_custom_vga_mode();
// The mode while one is set, else nullptr. Its mode name reads "VGA 1920x1080".
const DeviceMode* custom_vga_mode();

} // namespace raster
