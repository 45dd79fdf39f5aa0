#include "platform/measure/straighten.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace measure {

Straightening::Straightening(const std::function<Point(double x, double y)>& to_capture, int width,
                             int height, int capture_width, int capture_height)
    : width_(width), height_(height), capture_width_(capture_width),
      capture_height_(capture_height), columns_(width / step + 2), rows_(height / step + 2) {
    grid_.resize(static_cast<size_t>(columns_) * rows_);
    for (int j = 0; j < rows_; ++j)
        for (int i = 0; i < columns_; ++i)
            grid_[static_cast<size_t>(j) * columns_ + i] = to_capture(i * step, j * step);
}

Point Straightening::to_capture(double x, double y) const {
    const double gx = std::clamp(x / step, 0.0, columns_ - 1.0);
    const double gy = std::clamp(y / step, 0.0, rows_ - 1.0);
    const int i = std::min(static_cast<int>(gx), columns_ - 2);
    const int j = std::min(static_cast<int>(gy), rows_ - 2);
    const double fx = gx - i, fy = gy - j;
    const Point& a = grid_[static_cast<size_t>(j) * columns_ + i];
    const Point& b = grid_[static_cast<size_t>(j) * columns_ + i + 1];
    const Point& c = grid_[static_cast<size_t>(j + 1) * columns_ + i];
    const Point& d = grid_[static_cast<size_t>(j + 1) * columns_ + i + 1];
    return {(1 - fy) * ((1 - fx) * a.x + fx * b.x) + fy * ((1 - fx) * c.x + fx * d.x),
            (1 - fy) * ((1 - fx) * a.y + fx * b.y) + fy * ((1 - fx) * c.y + fx * d.y)};
}

bool Straightening::shows(double x, double y) const {
    if (x < 0 || y < 0 || x > width_ || y > height_)
        return false;
    const Point p = to_capture(x, y);
    return p.x >= 0 && p.y >= 0 && p.x <= capture_width_ && p.y <= capture_height_;
}

Straightening straightening_of(const Frame& frame, const AxisMap& x, const AxisMap& y,
                               int capture_width, int capture_height) {
    return Straightening(
        [&](double px, double py) { return frame.at(x.to_mode(px), y.to_mode(py)); }, capture_width,
        capture_height, capture_width, capture_height);
}

Straightening turned_back(double degrees, int width, int height) {
    // A point of the straightened picture comes from the capture turned counter-clockwise by
    // degrees about the middle: right of the middle means up.
    const double c = std::cos(degrees * std::numbers::pi / 180);
    const double s = std::sin(degrees * std::numbers::pi / 180);
    const double mx = width / 2.0, my = height / 2.0;
    return Straightening(
        [&](double x, double y) {
            const double dx = x - mx, dy = y - my;
            return Point{mx + c * dx + s * dy, my - s * dx + c * dy};
        },
        width, height, width, height);
}

namespace {

// Where a point between pixel centres takes its value from: the four pixels around it and
// their weights, worked out once for all of a pixel's channels.
struct Sample {
    size_t top_left, top_right, bottom_left, bottom_right; // pixel indices
    double ax, ay;
    bool outside;

    Sample(int width, int height, double x, double y) {
        const double fx = x - 0.5, fy = y - 0.5;
        outside = !(fx >= -0.5 && fy >= -0.5 && fx <= width - 0.5 && fy <= height - 0.5);
        const double cx = outside ? 0 : std::clamp(fx, 0.0, width - 1.0);
        const double cy = outside ? 0 : std::clamp(fy, 0.0, height - 1.0);
        const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
        const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
        ax = cx - x0;
        ay = cy - y0;
        top_left = static_cast<size_t>(y0) * width + x0;
        top_right = static_cast<size_t>(y0) * width + x1;
        bottom_left = static_cast<size_t>(y1) * width + x0;
        bottom_right = static_cast<size_t>(y1) * width + x1;
    }

    // One channel of channels at the point.
    template <typename Value> double of(const Value* values, int channels, int channel) const {
        const auto at = [&](size_t pixel) { return double(values[pixel * channels + channel]); };
        return (1 - ay) * ((1 - ax) * at(top_left) + ax * at(top_right)) +
               ay * ((1 - ax) * at(bottom_left) + ax * at(bottom_right));
    }
};

} // namespace

Plane straightened(const Plane& capture, const Straightening& straightening) {
    Plane out;
    out.width = straightening.width();
    out.height = straightening.height();
    out.values.assign(static_cast<size_t>(out.width) * out.height, 0.0f);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const Point p = straightening.to_capture(x + 0.5, y + 0.5);
            const Sample sample(capture.width, capture.height, p.x, p.y);
            if (!sample.outside)
                out.values[static_cast<size_t>(y) * out.width + x] =
                    static_cast<float>(sample.of(capture.values.data(), 1, 0));
        }
    return out;
}

Capture straightened(const Capture& capture, const Straightening& straightening) {
    Capture out;
    out.width = straightening.width();
    out.height = straightening.height();
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const Point p = straightening.to_capture(x + 0.5, y + 0.5);
            const Sample sample(capture.width, capture.height, p.x, p.y);
            if (sample.outside)
                continue;
            uint8_t* target = out.rgb.data() + (static_cast<size_t>(y) * out.width + x) * 3;
            // Values of 0 to 255 between them: rounded half up, as lround rounds them.
            for (int c = 0; c < 3; ++c)
                target[c] = static_cast<uint8_t>(sample.of(capture.rgb.data(), 3, c) + 0.5);
        }
    return out;
}

Plane reduced(const Plane& capture, int factor) {
    Plane out;
    out.width = capture.width / factor;
    out.height = capture.height / factor;
    out.values.assign(static_cast<size_t>(out.width) * out.height, 0.0f);
    for (int y = 0; y < out.height * factor; ++y)
        for (int x = 0; x < out.width * factor; ++x)
            out.values[static_cast<size_t>(y / factor) * out.width + x / factor] +=
                capture.at(x, y);
    for (float& value : out.values)
        value /= float(factor * factor);
    return out;
}

namespace {

// The angle that the picture's edges make with the capture's rows and columns: each pixel's
// gradient (Sobel) as an angle, four times over so that edges along and across count alike,
// weighted by the square of its strength and averaged as a direction; the circle's edges,
// which run every way, add nothing to that mean. Positive counter-clockwise as one looks at
// it, y running downwards.
double edge_angle(const Plane& plane) {
    double sum_cos = 0, sum_sin = 0, total = 0;
    for (int y = 1; y + 1 < plane.height; ++y)
        for (int x = 1; x + 1 < plane.width; ++x) {
            const auto v = [&](int dx, int dy) { return double(plane.at(x + dx, y + dy)); };
            const double gx =
                v(1, -1) + 2 * v(1, 0) + v(1, 1) - v(-1, -1) - 2 * v(-1, 0) - v(-1, 1);
            const double gy =
                v(-1, 1) + 2 * v(0, 1) + v(1, 1) - v(-1, -1) - 2 * v(0, -1) - v(1, -1);
            const double strength = gx * gx + gy * gy;
            if (strength == 0)
                continue;
            // cos and sin of four times the gradient's angle, from its components.
            const double c2 = (gx * gx - gy * gy) / strength, s2 = 2 * gx * gy / strength;
            sum_cos += strength * (c2 * c2 - s2 * s2);
            sum_sin += strength * (2 * c2 * s2);
            total += strength;
        }
    // Edges running every way (noise, a photo of something else) leave no direction: the
    // mean's length against the weights' sum says how much the edges agree.
    if (std::hypot(sum_cos, sum_sin) < 0.05 * total)
        return 0;
    // The gradient of an edge turned counter-clockwise as one looks at it turns the other way
    // in coordinates where y runs downwards.
    return -std::atan2(sum_sin, sum_cos) / 4 * 180 / std::numbers::pi;
}

} // namespace

double tilt_degrees(const Plane& capture) {
    const Plane small =
        reduced(capture, std::max(1, std::max(capture.width, capture.height) / 512));
    if (small.width < 16 || small.height < 16)
        return 0;
    // The edges' angle leans towards the capture's own rows and columns (the pixels' grid,
    // the canvas around a turned picture), so it is taken again on the copy turned back by
    // what was found, until what remains is small.
    double tilt = 0;
    for (int round = 0; round < 4; ++round) {
        const double left = edge_angle(
            tilt != 0 ? straightened(small, turned_back(tilt, small.width, small.height)) : small);
        tilt += left;
        if (std::fabs(left) < 0.02)
            break;
    }
    return tilt;
}

} // namespace measure
