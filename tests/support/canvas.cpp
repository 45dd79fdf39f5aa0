/*
 * Turns small surfaces into text and back, so that a raster test can state its input and expected
 * result as drawings. picture and from_picture are inverses for colours 0 to 9, one character per
 * pixel and one string per row.
 */
#include "support/canvas.h"

#include <cstddef>
#include <cstdint>

namespace test_support {

raster::Surface blank(int width, int height) {
    raster::Surface surface;
    surface.resize(width, height);
    return surface;
}

std::vector<std::string> picture(const raster::Surface& surface) {
    std::vector<std::string> rows;
    for (int y = 0; y < surface.height; ++y) {
        std::string row;
        for (int x = 0; x < surface.width; ++x) {
            const int colour = surface.at(x, y);
            // Colour 3 becomes '3'; from 10 on the sum leaves the digits, so such colours do not
            // read as numbers.
            row += colour == 0 ? '.' : static_cast<char>('0' + colour);
        }
        rows.push_back(row);
    }
    return rows;
}

// The first row sets the width, so there must be at least one row and none may be shorter than the
// first.
raster::Surface from_picture(const std::vector<std::string>& rows) {
    raster::Surface surface;
    surface.resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < surface.height; ++y) {
        for (int x = 0; x < surface.width; ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            surface.row(y)[x] = c == '.' ? 0 : static_cast<uint8_t>(c - '0');
        }
    }
    return surface;
}

int painted(const raster::Surface& surface) {
    int count = 0;
    for (const uint8_t pixel : surface.pixels)
        count += pixel != 0;
    // The comparison adds 1 or 0, so colour 5 counts once, not five times.
    return count;
}

} // namespace test_support
