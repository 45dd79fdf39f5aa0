// The picture's frame (frame.h) measured from the grid: each grid line's centre along short
// pieces of it, looked for across the line where the frame found so far puts it, and the
// frame that puts every piece where it was seen. The fit starts in the middle of the screen
// with a turned and scaled picture and takes in more of the screen and more of the frame's
// terms step by step (a keystone, then the bow), so that it follows a picture however a chain
// turned, keystoned or bowed it within the limits the grid's spacing allows.
#pragma once

#include <optional>
#include <vector>

#include "platform/measure/frame.h"
#include "platform/measure/grid_lines.h"
#include "platform/measure/reference.h"

namespace measure {

// One grid line's centre (or the border's) where a piece of it crosses the capture.
struct LinePiece {
    Axis axis;         // x: a vertical line, y: a horizontal one
    int line = 0;      // its index in the reference's grid_x (or grid_y); after them the
                       // border at the low edge, then at the high edge
    double centre = 0; // the mode coordinate across of the line's middle
    double along = 0;  // the mode coordinate along the line of the piece's middle
    Point measured;    // the capture point of the line's centre there
    Point normal;      // across the line in the capture, a unit vector
    double weight = 0; // the capture pixels along the piece
};

struct FrameFit {
    Frame frame;
    // Each grid line's distance from where the frame alone puts it, in mode pixels (the
    // linearity of the scan), for the lines of grid_x and grid_y and the two borders after
    // them; 0 where none was seen.
    std::vector<double> offset_x, offset_y;
    bool border_seen_x[2] = {}, border_seen_y[2] = {}; // low edge, high edge
    std::vector<LinePiece> pieces;                     // those the last step kept
    double residual_rms = 0;                           // capture pixels across the lines
    // The offsets' trend, a cubic in s (or t) by least squares over the lines seen, for
    // Frame::scan_x and scan_y.
    std::array<double, 4> trend_x{}, trend_y{};
};

// The frame measured from start, the placement found so far; nullopt when too few pieces of
// the grid are seen to hold one. Without bends, only the turn, scale and shift are fitted.
std::optional<FrameFit> fit_frame(const Plane& capture, const Reference& reference,
                                  const Frame& start, bool bends = true);

// The scan's linearity as a smooth trend for Frame::scan_x (or scan_y), which takes the
// screen's border, for a picture that is not upright, where it was seen, else where the trend
// carries the outermost line seen, else where the straight fit puts it.
std::array<double, 4> scan_of(const FrameFit& fit, const Reference& reference, Axis axis,
                              bool upright);

// The capture's luminance between its pixel centres (bilinear), capture pixel x spanning x to
// x + 1; NaN outside the capture.
double sample(const Plane& plane, double x, double y);

} // namespace measure
