// A colour as the screen or a picture file shows it.
#pragma once

#include <cstdint>

namespace raster {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

} // namespace raster
