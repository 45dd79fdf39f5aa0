// The library's predefined fill styles: an 8 by 8 pattern for each style number, laid over the
// screen as FillStyle describes (set bits take the fill colour, clear bits colour 0).
#pragma once

#include <array>
#include <cstdint>

namespace raster {

// Style numbers 0 to last_predefined_style: 0 empty (paints colour 0), 1 solid, 2 horizontal
// lines, 3 light slashes, 4 thick slashes, 5 thick backslashes, 6 light backslashes, 7 light
// hatch, 8 heavy cross-hatch, 9 interleaving lines, 10 widely spaced dots, 11 closely spaced
// dots.
constexpr int last_predefined_style = 11;

// The pattern of a predefined style; a number outside 0..last_predefined_style gives the
// solid pattern, so a caller that does not check still paints something sensible.
std::array<uint8_t, 8> predefined_pattern(int style);

} // namespace raster
