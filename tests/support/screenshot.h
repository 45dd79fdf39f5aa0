// Screenshots as the window tests read them: binary PPM files written by ImageMagick.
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

} // namespace test_support
