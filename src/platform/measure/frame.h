// The picture's frame: where each point of the mode's screen lies in a capture that the display
// chain turned, keystoned or bowed, leaving out the linearity of its scan (what a linearity
// control changes: the grid lines' spacing along each axis, linearity.h).
//
// In the screen's own coordinates s = u / width - 1/2 and t = v / height - 1/2, each from -1/2
// to 1/2 (u and v are mode coordinates: mode pixel c spans c to c + 1):
//   the bow moves a point to a = s + bow_x(s, t), b = t + bow_y(s, t), where
//       bow_x(s, t) = sum over j of psi_j(t) (c[4 j] + c[4 j + 1] s + c[4 j + 2] s^2 + c[4 j + 3]
//       s^3) bow_y(s, t) = the same with s and t exchanged and its own coefficients, psi_0(t) = t^2
//       - 1/4, psi_1(t) = t psi_0(t), psi_2(t) = t^2 psi_0(t),
//     so that it bends the edges between the corners and leaves the corners where they are;
//   a lens's radial distortion about the screen's middle multiplies both by
//       1 + k1 r + k2 r^2, r^2 = a^2 + (b q)^2, q the screen's height over its width in the
//       capture (from the homography), so that r is round in the capture;
//   and a homography (turn, scale, shift, keystone, parallelogram) takes that into the capture:
//       x = h2 + (h0 a + h1 b) / (1 + h6 a + h7 b),   y = h5 + (h3 a + h4 b) / (1 + h6 a + h7 b).
#pragma once

#include <array>

#include "platform/measure/axis_map.h"

namespace measure {

class Frame {
  public:
    static constexpr int homography_terms = 8;
    static constexpr int bow_terms = 12; // along each axis
    static constexpr int radial_terms = 2;
    static constexpr int terms = homography_terms + 2 * bow_terms + radial_terms;

    Frame() = default;
    Frame(int width, int height) : width_(width), height_(height) {}

    // The axis maps of an upright picture, turned by degrees counter-clockwise (as one looks
    // at it) about a point of the capture.
    static Frame of_axes(const AxisMap& x, const AxisMap& y, int width, int height,
                         double degrees = 0, Point about = {});

    // The homography that takes the screen's corners (top left, top right, bottom left, bottom
    // right) to the four points.
    static Frame through_corners(const Point corners[4], int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // The capture point of mode coordinates (u, v), and of the screen's own (s, t).
    Point at(double u, double v) const { return at_unit(u / width_ - 0.5, v / height_ - 0.5); }
    Point at_unit(double s, double t) const;

    // The scan's linearity as a smooth trend: along each axis a cubic in s (or t) of mode
    // pixels, by which the grid lines lie away from the straight frame; zero unless set.
    std::array<double, 4> scan_x{}, scan_y{};
    // The capture point of mode coordinates with that trend: where the screen's border lies.
    Point screen_at(double u, double v) const;

    // The mode coordinates of a capture point: nullopt-free, the nearest the frame reaches
    // (exact wherever the bow is less than the screen).
    Point mode_of(Point capture) const;

    // The terms as one list: the homography's h0 to h7, bow_x's and bow_y's coefficients, then
    // k1 and k2.
    double term(int k) const;
    double& term(int k);

    // Whether the frame is the same as an upright picture's within a hundredth of a capture
    // pixel over the whole screen, and those axis maps.
    bool upright() const;
    AxisMap axis_x() const;
    AxisMap axis_y() const;

  private:
    int width_ = 1, height_ = 1;
    std::array<double, homography_terms> h_{1, 0, 0, 0, 1, 0, 0, 0};
    std::array<double, bow_terms> bow_x_{}, bow_y_{};
    std::array<double, radial_terms> radial_{};
};

} // namespace measure
