// Where the reference lies in a capture, as the search finds it and the report reads it.
#pragma once

#include <vector>

namespace measure {

// A picture's luminance, Rec. 709 weights on its 8-bit values.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> values;
    float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// Along one axis, capture coordinate = offset + scale * mode coordinate, where mode pixel c
// spans the mode coordinates c to c + 1 and capture pixel x the coordinates x to x + 1.
struct AxisMap {
    double offset = 0;
    double scale = 1;
    double to_capture(double mode) const { return offset + scale * mode; }
    double to_mode(double capture) const { return (capture - offset) / scale; }
};

// One grid line's centre as measured, beside where the straight fit puts it.
struct LinePosition {
    int mode_pixel = 0;  // the line's column (or row) in the mode
    double measured = 0; // capture coordinate of its centre
    double fitted = 0;   // offset + scale * (mode_pixel + 0.5)
    double width = 0;    // capture pixels at least half as bright as its peak, counted
    bool sharp = false;  // no pixel across it is a blend of the line and its ground
};

struct Placement {
    AxisMap x, y;
    std::vector<LinePosition> lines_x, lines_y;
    double match = 0; // correlation of the capture with the placed reference, -1 to 1
};

} // namespace measure
