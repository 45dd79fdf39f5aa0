// The colour palettes of the adapters: colour number to RGB, used wherever the picture is
// shown or saved.
#pragma once

#include <array>
#include <span>

#include "platform/raster/rgb.h"

namespace raster::palettes {

std::span<const Rgb> standard16();      // the sixteen standard colours
std::span<const Rgb> cga(int palette);  // the four-colour palettes C0 to C3
std::span<const Rgb> ega64_high();      // 640x350 with four colours: colour 3 white
std::span<const Rgb> black_and_white(); // two colours
std::span<const Rgb> vga256();          // the VGA's default 256-colour palette

// The lit colour of a two-colour mode on a green or an amber monochrome monitor, in place of
// black_and_white()'s white; black stays black.
// clang-format off
constexpr Rgb green_phosphor = { 51, 255,  51};
constexpr Rgb amber_phosphor = {255, 176,   0};
// clang-format on

} // namespace raster::palettes
