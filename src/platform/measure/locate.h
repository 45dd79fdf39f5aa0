// Finding the reference card in a capture: where each mode pixel lies, from the profiles of
// the whole picture first and then from the centres of the grid lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/measure/capture.h"
#include "platform/measure/reference.h"

namespace measure {

// The capture's luminance, Rec. 709 weights on its 8-bit values.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float> values;
    float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

Plane luminance_of(const Capture& capture);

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

// nullopt with a reason when no card of the reference's mode is found.
std::optional<Placement> locate(const Plane& capture, const Reference& reference,
                                std::string& reason);

} // namespace measure
