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

} // namespace raster::palettes
