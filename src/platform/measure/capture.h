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

// A text chunk of a PNG that the measurement reads: crtcard's own pictures name their card
// in "Driver", "Mode" and "Size".
struct CaptureText {
    std::string keyword;
    std::string text;
};

// The texts kept: those of these keywords in tEXt chunks before the pixels, each cut to its
// first 64 bytes, at most a few dozen chunks read; a file may hold any number of others.
constexpr const char* capture_text_keywords[] = {"Software", "Driver", "Mode", "Size"};
constexpr size_t longest_capture_text = 64;

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;       // row-major, three bytes a pixel
    std::vector<CaptureText> texts; // from a PNG, as capture_text_keywords says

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
