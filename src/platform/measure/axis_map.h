// The plain types that the placement of the reference in a capture is made of: a picture's
// luminance, a point of it, and the straight map of one axis.
#pragma once

#include <cstddef>
#include <vector>

namespace measure {

// A picture's luminance, Rec. 709 weights on its 8-bit values.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> values;
    float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// A point of a capture (or of the mode's screen), in the coordinates where pixel c spans c to
// c + 1.
struct Point {
    double x = 0, y = 0;
};

// Along one axis, capture coordinate = offset + scale * mode coordinate, where mode pixel c
// spans the mode coordinates c to c + 1 and capture pixel x the coordinates x to x + 1.
struct AxisMap {
    double offset = 0;
    double scale = 1;
    double to_capture(double mode) const { return offset + scale * mode; }
    double to_mode(double capture) const { return (capture - offset) / scale; }
};

} // namespace measure
