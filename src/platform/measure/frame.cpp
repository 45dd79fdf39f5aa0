#include "platform/measure/frame.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace measure {

namespace {

// The bow along one axis at (p, q): p the coordinate it moves, q the one along the edge.
double bow_of(const std::array<double, Frame::bow_terms>& c, double p, double q) {
    const double psi0 = q * q - 0.25;
    const double psi[3] = {psi0, q * psi0, q * q * psi0};
    double sum = 0;
    for (int j = 0; j < 3; ++j)
        sum += psi[j] * (c[4 * j] + p * (c[4 * j + 1] + p * (c[4 * j + 2] + p * c[4 * j + 3])));
    return sum;
}

} // namespace

Frame Frame::of_axes(const AxisMap& x, const AxisMap& y, int width, int height, double degrees,
                     Point about) {
    Frame frame(width, height);
    const double h0 = x.scale * width, h2 = x.offset + x.scale * width / 2;
    const double h4 = y.scale * height, h5 = y.offset + y.scale * height / 2;
    const double c = std::cos(degrees * std::numbers::pi / 180);
    const double s = std::sin(degrees * std::numbers::pi / 180);
    // Turned counter-clockwise as one looks at it, with y downwards: a point right of the
    // centre moves up.
    frame.h_ = {c * h0,  s * h4, about.x + c * (h2 - about.x) + s * (h5 - about.y),
                -s * h0, c * h4, about.y - s * (h2 - about.x) + c * (h5 - about.y),
                0,       0};
    return frame;
}

Frame Frame::through_corners(const Point corners[4], int width, int height) {
    // x = (a s + b t + c) / (g s + h t + 1), y = (d s + e t + f) / (...), from the corners at
    // s, t = -1/2 and 1/2: eight equations in a to h, by Gaussian elimination.
    static constexpr double unit[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}};
    double m[8][9] = {};
    for (int k = 0; k < 4; ++k) {
        const double s = unit[k][0], t = unit[k][1], x = corners[k].x, y = corners[k].y;
        const double rows[2][9] = {{s, t, 1, 0, 0, 0, -x * s, -x * t, x},
                                   {0, 0, 0, s, t, 1, -y * s, -y * t, y}};
        for (int c = 0; c < 9; ++c) {
            m[2 * k][c] = rows[0][c];
            m[2 * k + 1][c] = rows[1][c];
        }
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        std::swap(m[col], m[pivot]);
        for (int r = 0; r < 8; ++r) {
            if (r == col || m[col][col] == 0)
                continue;
            const double f = m[r][col] / m[col][col];
            for (int c = col; c < 9; ++c)
                m[r][c] -= f * m[col][c];
        }
    }
    double g[8];
    for (int k = 0; k < 8; ++k)
        g[k] = m[k][k] != 0 ? m[k][8] / m[k][k] : 0;
    // In the frame's own terms: x = h2 + (h0 s + h1 t) / (1 + h6 s + h7 t).
    Frame frame(width, height);
    frame.h_ = {g[0] - g[2] * g[6],
                g[1] - g[2] * g[7],
                g[2],
                g[3] - g[5] * g[6],
                g[4] - g[5] * g[7],
                g[5],
                g[6],
                g[7]};
    return frame;
}

Point Frame::at_unit(double s, double t) const {
    double a = s + bow_of(bow_x_, s, t);
    double b = t + bow_of(bow_y_, t, s);
    if (radial_[0] != 0 || radial_[1] != 0) {
        const double across = std::hypot(h_[0], h_[3]);
        const double q = across > 0 ? std::hypot(h_[1], h_[4]) / across : 1;
        const double r = std::sqrt(a * a + b * q * b * q);
        const double f = 1 + r * (radial_[0] + r * radial_[1]);
        a *= f;
        b *= f;
    }
    const double d = 1 + h_[6] * a + h_[7] * b;
    return {h_[2] + (h_[0] * a + h_[1] * b) / d, h_[5] + (h_[3] * a + h_[4] * b) / d};
}

Point Frame::screen_at(double u, double v) const {
    const double s = u / width_ - 0.5, t = v / height_ - 0.5;
    const auto cubic = [](const std::array<double, 4>& c, double p) {
        return c[0] + p * (c[1] + p * (c[2] + p * c[3]));
    };
    return at(u + cubic(scan_x, s), v + cubic(scan_y, t));
}

Point Frame::mode_of(Point capture) const {
    // The homography's inverse first, then Newton's steps on the whole frame.
    const double x = capture.x - h_[2], y = capture.y - h_[5];
    // x (1 + h6 a + h7 b) = h0 a + h1 b, and likewise for y: two linear equations in a, b.
    const double m00 = h_[0] - x * h_[6], m01 = h_[1] - x * h_[7];
    const double m10 = h_[3] - y * h_[6], m11 = h_[4] - y * h_[7];
    const double det = m00 * m11 - m01 * m10;
    double s = det != 0 ? (x * m11 - m01 * y) / det : 0;
    double t = det != 0 ? (m00 * y - x * m10) / det : 0;
    for (int step = 0; step < 20; ++step) {
        const Point p = at_unit(s, t);
        const double e = 1e-6;
        const Point ps = at_unit(s + e, t), pt = at_unit(s, t + e);
        const double j00 = (ps.x - p.x) / e, j01 = (pt.x - p.x) / e;
        const double j10 = (ps.y - p.y) / e, j11 = (pt.y - p.y) / e;
        const double jd = j00 * j11 - j01 * j10;
        if (jd == 0)
            break;
        const double dx = capture.x - p.x, dy = capture.y - p.y;
        const double ds = (dx * j11 - j01 * dy) / jd, dt = (j00 * dy - dx * j10) / jd;
        s += ds;
        t += dt;
        if (std::fabs(ds) < 1e-12 && std::fabs(dt) < 1e-12)
            break;
    }
    return {(s + 0.5) * width_, (t + 0.5) * height_};
}

double Frame::term(int k) const {
    return const_cast<Frame*>(this)->term(k);
}

double& Frame::term(int k) {
    if (k < homography_terms)
        return h_[k];
    if (k < homography_terms + bow_terms)
        return bow_x_[k - homography_terms];
    if (k < homography_terms + 2 * bow_terms)
        return bow_y_[k - homography_terms - bow_terms];
    return radial_[k - homography_terms - 2 * bow_terms];
}

AxisMap Frame::axis_x() const {
    return {h_[2] - h_[0] / 2, h_[0] / width_};
}

AxisMap Frame::axis_y() const {
    return {h_[5] - h_[4] / 2, h_[4] / height_};
}

bool Frame::upright() const {
    const AxisMap x = axis_x(), y = axis_y();
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const double u = width_ * i / 8.0, v = height_ * j / 8.0;
            const Point p = at(u, v);
            if (std::fabs(p.x - x.to_capture(u)) > 0.01 || std::fabs(p.y - y.to_capture(v)) > 0.01)
                return false;
        }
    return true;
}

} // namespace measure
