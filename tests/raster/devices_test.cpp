// A VGA mode of the user's size: its name carries the size, whatever the digits.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/raster/devices.h"

namespace {

// Checks that setting a custom VGA mode yields a mode with the given width and height and a name
// made of "VGA ", the width, "x" and the height in decimal, from 0 up to the extremes of int.
struct NameCase {
    int width, height;
    const char* name;
};

TEST(CustomVgaMode, IsNamedByItsSize) {
    const NameCase cases[] = {
        {1920, 1080, "VGA 1920x1080"},
        {1, 1, "VGA 1x1"},
        {10, 100, "VGA 10x100"},
        {32767, 9, "VGA 32767x9"},
        {0, 0, "VGA 0x0"},
        {INT_MAX, INT_MIN, "VGA 2147483647x-2147483648"},
    };
    for (const NameCase& c : cases) {
        raster::use_custom_vga_mode(c.width, c.height);
        const raster::DeviceMode* mode = raster::custom_vga_mode();
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(std::string(mode->mode_name), c.name);
        EXPECT_EQ(mode->width, c.width);
        EXPECT_EQ(mode->height, c.height);
    }
    // The custom mode outlives the loop, so it is cleared here to leave none behind for later
    // tests.
    raster::clear_custom_vga_mode();
    EXPECT_EQ(raster::custom_vga_mode(), nullptr);
}

} // namespace
