// A captured picture of the card, as the measurement reads it: 8-bit RGB, whatever the file
// held. PNG of any colour type and bit depth, and JPEG.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/measure/capture_budget.h"

namespace measure {

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // row-major, three bytes a pixel

    const uint8_t* pixel(int x, int y) const {
        return rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    }
};

// nullopt with a one-line reason when the bytes are neither a PNG nor a JPEG that can be
// read whole within the budget (capture_budget.h). Nothing throws: a failure to allocate is
// a reason too.
std::optional<Capture> decode_capture(std::span<const uint8_t> bytes, std::string& reason);
// The same from a file, or from standard input when the path is "-"; the reason names it.
std::optional<Capture> read_capture(const std::string& path, std::string& reason);

// A PNG of the picture (8-bit RGB), for the annotated copy.
std::vector<uint8_t> encode_png(const Capture& picture);

} // namespace measure
