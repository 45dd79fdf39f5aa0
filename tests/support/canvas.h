// Small surfaces for the raster tests, and their pixels as text rows that read as pictures.
#pragma once

#include <string>
#include <vector>

#include "platform/raster/surface.h"

namespace test_support {

// A width by height surface, every pixel colour 0.
raster::Surface blank(int width, int height);

// The surface as text, one string per row: '.' for colour 0, the digit for colours 1 to 9.
std::vector<std::string> picture(const raster::Surface& surface);

// A surface drawn from text rows as picture() writes them.
raster::Surface from_picture(const std::vector<std::string>& rows);

// How many pixels have a colour other than 0.
int painted(const raster::Surface& surface);

} // namespace test_support
