// Where the reference lies in a capture, as the search finds it and the report reads it.
#pragma once

#include <optional>
#include <vector>

#include "platform/measure/axis_map.h"
#include "platform/measure/frame.h"
#include "platform/measure/straighten.h"

namespace measure {

// One grid line's centre as measured, beside where the straight fit puts it.
struct LinePosition {
    int mode_pixel = 0;  // the line's column (or row) in the mode
    double measured = 0; // capture coordinate of its centre
    double fitted = 0;   // offset + scale * (mode_pixel + 0.5)
    double width = 0;    // capture pixels at least half as bright as its peak, counted
    bool sharp = false;  // no pixel across it is a blend of the line and its ground
};

// The axis maps and lines are those of the picture the capture makes when it is straightened
// (straighten.h), which is the capture itself when it is upright.
struct Placement {
    AxisMap x, y;
    std::vector<LinePosition> lines_x, lines_y;
    double match = 0; // correlation of the capture with the placed reference, -1 to 1
    // The screen in the capture, when its frame was measured (frame_fit.h), and the
    // straightening when the capture is not upright.
    std::optional<Frame> frame;
    std::optional<Straightening> straightening;
    // The screen's border at each edge (left, top, right, bottom): seen where the frame put
    // it, looked for and not seen there, or not looked for (outside the capture, or narrower
    // than a capture pixel).
    enum class Border { not_looked_for, seen, missing };
    Border borders[4] = {};
};

} // namespace measure
