// The picture's geometry as a monitor's service menu names it, read from where the screen's
// border lies in the capture. The figures and their definitions (the manual page gives the
// same):
//   corners      the capture points of the screen's corners, mode coordinates (0, 0), (W, 0),
//                (0, H), (W, H); the edges run between them along the border
//   midpoints    of the edges: the points of mode coordinates (W/2, 0), (W/2, H), (0, H/2), (W,
//   H/2) rotation     the angle of the line from the left edge's midpoint to the right's, in
//   degrees,
//                positive when the picture is turned counter-clockwise as one looks at it
//   trapezoid    (top edge - bottom edge) / their mean x 100, and (left - right) / their mean
//                x 100, each edge's length from corner to corner
//   bow          of each edge: its largest distance from the straight line through its
//                corners, over that line's length x 100, positive outwards (barrel) and
//                negative inwards (pincushion)
//   parallelogram the angle between the line from the top edge's midpoint to the bottom's
//                and the normal to the line through the left and right midpoints, in degrees,
//                positive when the top leans right
//   centre       where the two lines through the midpoints cross, from the middle of the area
//                (the capture, or the bright part of a photo) in % of its width and height,
//                positive to the right and downwards
//   size         the distances between opposite midpoints in % of the area's width and height
//   picture      the midpoints turned back by the rotation about the capture's middle: the
//                left and right midpoints' x, the top and bottom midpoints' y
#pragma once

#include <functional>

#include "platform/measure/frame.h"

namespace measure {

// A rectangle of capture coordinates.
struct Area {
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct Geometry {
    double rotation_degrees = 0;
    double trapezoid_top_bottom_percent = 0, trapezoid_left_right_percent = 0;
    double bow_top_percent = 0, bow_bottom_percent = 0;
    double bow_left_percent = 0, bow_right_percent = 0;
    double parallelogram_degrees = 0;
    double centre_x_percent = 0, centre_y_percent = 0;
    double width_percent = 0, height_percent = 0;
    double left = 0, top = 0, right = 0, bottom = 0; // the picture, in capture pixels
};

// The figures of a screen of width by height mode pixels whose points map into the capture as
// screen says, against area; the capture's middle is capture_middle.
Geometry geometry_of(const std::function<Point(double u, double v)>& screen, int width, int height,
                     const Area& area, Point capture_middle);

} // namespace measure
