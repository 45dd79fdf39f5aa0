// Captures of the card turned, keystoned and bowed by the tools of the field (ImageMagick's
// distortions, ffmpeg's rotate, perspective and lens filters), each with the true place of every
// point of the card's picture in it: the card's border mapped through the same transform that
// made the capture. The geometry's true figures come from that border by the definitions
// (platform/measure/geometry.h).
#pragma once

#include <functional>
#include <string>

#include "platform/measure/frame.h"
#include "platform/measure/report.h"

namespace test_support {

using measure::Point;

// The true capture point of a point of the card's picture, in the capture of that size.
using TrueMap = std::function<Point(Point card, int capture_width, int capture_height)>;

// The steps of the chains as the tools compute them, each from the picture before it to the
// one after it, in coordinates where pixel c spans c to c + 1.

// ImageMagick's -distort SRT by degrees (clockwise) about a point.
Point turned_clockwise(Point p, double degrees, Point about);
// ffmpeg's rotate filter by degrees (clockwise), from a picture of in_width by in_height into
// one of out_width by out_height; it turns about the middles of its pixel indices.
Point ffmpeg_turned_clockwise(Point p, double degrees, int in_width, int in_height, int out_width,
                              int out_height);
// ImageMagick's -distort Perspective, which takes the four points from to the four points to
// (x and y of each in turn).
Point through_perspective(Point p, const double from[8], const double to[8]);
// A CRT's bow as ImageMagick's -distort Polynomial makes it from control points
// (polynomial_points): a capture point (X, Y) from the middle, in half the smaller side, shows
// the picture's point (X + kx X Y^2, Y + ky Y X^2): the sides bow by kx, the top and bottom by
// ky, and the middle keeps its scale.
Point magick_bow(Point p, double kx, double ky, int width, int height);
// The -distort Polynomial argument for it: order 3, and 25 pairs of picture and capture points.
std::string polynomial_points(double kx, double ky, int width, int height);
// ImageMagick's -distort Barrel "a b c d" on a picture of width by height: a capture point at
// radius r from the middle, in half the smaller side, shows the picture's point at radius
// r (a r^3 + b r^2 + c r + d).
Point magick_barrel(Point p, double a, double b, double c, double d, int width, int height);
// ffmpeg's lenscorrection filter with k1 and k2 on a picture of width by height: a capture
// point at radius r from the middle, in half the diagonal, shows the picture's point at
// radius r (1 + k1 r^2 + k2 r^4).
Point ffmpeg_lens(Point p, double k1, double k2, int width, int height);

struct GeometryCase {
    const char* name;
    const char* words;     // the card, such as "VGA VGAHI"
    const char* command;   // a shell command with {in} and {out}
    const char* extension; // of {out}
    TrueMap truth;
    // The true frame, where the chain is a homography (a turn, a keystone): the gratings'
    // contrasts are those the capture shows through it; nullptr to leave them out.
    std::function<measure::Frame()> frame;
    double rotation_tolerance;  // degrees, for the rotation and the parallelogram
    double trapezoid_tolerance; // %
    double bow_tolerance;       // %
    double edge_tolerance;      // capture pixels, for the picture's place
    bool even; // the chain keeps the grid's spacing even (a turn or a keystone): no linearity
    bool nearest = false; // a nearest-neighbour scaler, which gives some lines more pixels
    // How the chain bows every edge, as the tool's own documentation says: +1 outwards (a
    // barrel), -1 inwards (a pincushion), 0 not at all or not alike.
    int bows = 0;
};

// Makes the case's capture, measures it and checks every figure against the truth; prints a
// line of the errors for the accuracy table ("accuracy NAME: ...").
measure::Report expect_true_geometry(const GeometryCase& c);

} // namespace test_support
