// Reads an indexed PNG back into colour numbers, palette and the chunks that the writer puts
// beside them, or an RGB one (a whole screen's picture) into its bytes. Tests compare pictures
// with it, and tools can use it to inspect saved cards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/raster/devices.h"

namespace png_reader {

struct DecodedPng {
    int width = 0;
    int height = 0;
    int bit_depth = 0; // as stored: 1, 2, 4 or 8
    bool interlaced = false;
    std::vector<raster::Rgb> palette;
    std::vector<uint8_t> pixels; // row-major, one colour number per pixel whatever the depth
    bool rgb = false;            // an RGB picture: pixels holds 3 bytes a pixel, no palette

    // The pHYs chunk, when there is one. Unit 0 is "unknown" (only the ratio means anything),
    // 1 is the metre.
    bool has_physical_size = false;
    uint32_t x_pixels_per_unit = 0;
    uint32_t y_pixels_per_unit = 0;
    int physical_unit = 0;

    // Every tEXt, zTXt and iTXt chunk as (key, text), in the order of the file.
    std::vector<std::pair<std::string, std::string>> texts;

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The first text with this key, or nullopt.
    std::optional<std::string> text(std::string_view key) const;
};

// nullopt when bytes are not a valid PNG, or neither an indexed one nor one of 8-bit RGB.
std::optional<DecodedPng> decode(std::span<const uint8_t> bytes);
std::optional<DecodedPng> decode_file(const std::string& path);

} // namespace png_reader
