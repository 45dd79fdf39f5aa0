// A captured picture of the card, as the measurement reads it: 8-bit RGB, whatever the file
// held. PNG of any colour type and bit depth, and JPEG.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace measure {

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // row-major, three bytes a pixel

    const uint8_t* pixel(int x, int y) const {
        return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    }
};

// The largest capture taken, on each side and in pixels, so that a hostile header cannot ask
// for gigabytes. PNG and JPEG captures are held to the same limits.
constexpr int64_t largest_capture_side = 16384;
constexpr int64_t largest_capture_pixels = largest_capture_side * largest_capture_side;

// nullopt with a one-line reason when the bytes are neither a PNG nor a JPEG that can be
// read whole.
std::optional<Capture> decode_capture(std::span<const uint8_t> bytes, std::string& reason);
std::optional<Capture> read_capture(const std::string& path, std::string& reason);

// A PNG of the picture (8-bit RGB), for the annotated copy.
std::vector<uint8_t> encode_png(const Capture& picture);

} // namespace measure
