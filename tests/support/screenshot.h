// Screenshots as the window tests read them: binary PPM files written by ImageMagick, or a
// window's contents taken straight from the X server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes; // RGB
    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {bytes[i], bytes[i + 1], bytes[i + 2]};
    }
};

// The whole file, or an empty text when it cannot be read.
std::string read_file(const std::string& path);

// A binary PPM (P6) with 8-bit channels; nullopt for anything else.
std::optional<Picture> read_ppm(const std::string& path);

// What the window (an X id, as xdotool prints it) shows on the X display, read with one
// request: in milliseconds where ImageMagick takes seconds for a window of some millions of
// pixels. nullopt when the display or the window cannot be read.
std::optional<Picture> capture_window(const std::string& display, const std::string& window);

} // namespace test_support
