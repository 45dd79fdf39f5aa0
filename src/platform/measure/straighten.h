// A turned, keystoned or bowed capture made upright: the straightened picture, in which the
// card lies as an upright capture of the same size would hold it, so that the measurement of
// an upright capture (the profiles, the grid lines' widths, the gratings and colours in their
// boxes) reads it as it is. And the first estimate of a capture's tilt, which lets the
// profiles find a card turned by a few degrees.
#pragma once

#include <functional>
#include <vector>

#include "platform/measure/axis_map.h"
#include "platform/measure/capture.h"
#include "platform/measure/frame.h"

namespace measure {

// Where each point of a straightened picture of width by height pixels comes from in the
// capture. The map is smooth; it is kept on a grid of every step pixels and read between.
class Straightening {
  public:
    Straightening() = default;
    Straightening(const std::function<Point(double x, double y)>& to_capture, int width, int height,
                  int capture_width, int capture_height);

    Point to_capture(double x, double y) const;
    // Whether the point is in the straightened picture and comes from inside the capture.
    bool shows(double x, double y) const;
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    static constexpr int step = 8;
    int width_ = 0, height_ = 0;
    int capture_width_ = 0, capture_height_ = 0;
    int columns_ = 0, rows_ = 0;
    std::vector<Point> grid_;
};

// The picture that a frame's screen, placed upright as the axis maps x and y say, makes of the
// capture.
Straightening straightening_of(const Frame& frame, const AxisMap& x, const AxisMap& y,
                               int capture_width, int capture_height);

// The capture turned by degrees clockwise about its middle (which undoes a counter-clockwise
// tilt), as a straightening.
Straightening turned_back(double degrees, int width, int height);

// The straightened picture's luminance and colours; black where it shows nothing of the
// capture.
Plane straightened(const Plane& capture, const Straightening& straightening);
Capture straightened(const Capture& capture, const Straightening& straightening);

// The capture reduced by a whole factor, each pixel the mean of those it stands for.
Plane reduced(const Plane& capture, int factor);

// The capture's tilt in degrees, positive counter-clockwise as one looks at it, from the
// direction of the edges in a reduced copy: the card's edges run along its rows and columns.
// Within a few tenths of a degree, up to some ten degrees each way.
double tilt_degrees(const Plane& capture);

} // namespace measure
