#include "platform/measure/geometry.h"

#include <cmath>
#include <numbers>

namespace measure {

namespace {

Point minus(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}

double length(Point a) {
    return std::hypot(a.x, a.y);
}

double cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}

double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}

double degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

// The largest distance of an edge from the line through its corners, signed positive on the
// side away from inside, over the line's length, in %; the edge runs from (u0, v0) to (u1, v1)
// in mode coordinates.
double bow_percent(const std::function<Point(double, double)>& screen, double u0, double v0,
                   double u1, double v1, Point inside) {
    const Point a = screen(u0, v0), b = screen(u1, v1);
    const Point chord = minus(b, a);
    const double chord_length = length(chord);
    if (chord_length <= 0)
        return 0;
    const double inward = cross(chord, minus(inside, a)) > 0 ? 1 : -1;
    constexpr int samples = 400;
    double largest = 0;
    for (int k = 1; k < samples; ++k) {
        const double f = double(k) / samples;
        const Point p = screen(u0 + f * (u1 - u0), v0 + f * (v1 - v0));
        const double outwards = -inward * cross(chord, minus(p, a)) / chord_length;
        if (std::fabs(outwards) > std::fabs(largest))
            largest = outwards;
    }
    return 100 * largest / chord_length;
}

// Where the line through a and b crosses the one through c and d; the middle of the four
// when they are parallel.
Point crossing(Point a, Point b, Point c, Point d) {
    const Point r = minus(b, a), q = minus(d, c);
    const double det = cross(r, q);
    if (det == 0)
        return {(a.x + b.x + c.x + d.x) / 4, (a.y + b.y + c.y + d.y) / 4};
    const double f = cross(minus(c, a), q) / det;
    return {a.x + f * r.x, a.y + f * r.y};
}

} // namespace

Geometry geometry_of(const std::function<Point(double u, double v)>& screen, int width, int height,
                     const Area& area, Point capture_middle) {
    Geometry g;
    const double w = width, h = height;
    const Point top_left = screen(0, 0), top_right = screen(w, 0);
    const Point bottom_left = screen(0, h), bottom_right = screen(w, h);
    const Point left = screen(0, h / 2), right = screen(w, h / 2);
    const Point top = screen(w / 2, 0), bottom = screen(w / 2, h);

    const Point across = minus(right, left), down = minus(bottom, top);
    g.rotation_degrees = degrees(-std::atan2(across.y, across.x));

    const double top_edge = length(minus(top_right, top_left));
    const double bottom_edge = length(minus(bottom_right, bottom_left));
    const double left_edge = length(minus(bottom_left, top_left));
    const double right_edge = length(minus(bottom_right, top_right));
    g.trapezoid_top_bottom_percent = 200 * (top_edge - bottom_edge) / (top_edge + bottom_edge);
    g.trapezoid_left_right_percent = 200 * (left_edge - right_edge) / (left_edge + right_edge);

    const Point middle = screen(w / 2, h / 2);
    g.bow_top_percent = bow_percent(screen, 0, 0, w, 0, middle);
    g.bow_bottom_percent = bow_percent(screen, 0, h, w, h, middle);
    g.bow_left_percent = bow_percent(screen, 0, 0, 0, h, middle);
    g.bow_right_percent = bow_percent(screen, w, 0, w, h, middle);

    // The picture's own axes: along the line through the left and right midpoints, and its
    // normal pointing down the picture.
    const double across_length = length(across);
    const Point unit = {across.x / across_length, across.y / across_length};
    const Point normal = {-unit.y, unit.x};
    g.parallelogram_degrees = degrees(std::atan2(-dot(down, unit), dot(down, normal)));

    const Point centre = crossing(left, right, top, bottom);
    const double area_width = area.right - area.left, area_height = area.bottom - area.top;
    g.centre_x_percent = 100 * (centre.x - (area.left + area.right) / 2) / area_width;
    g.centre_y_percent = 100 * (centre.y - (area.top + area.bottom) / 2) / area_height;
    g.width_percent = 100 * across_length / area_width;
    g.height_percent = 100 * length(down) / area_height;

    const auto along = [&](Point p) {
        return capture_middle.x + dot(minus(p, capture_middle), unit);
    };
    const auto downwards = [&](Point p) {
        return capture_middle.y + dot(minus(p, capture_middle), normal);
    };
    g.left = along(left);
    g.right = along(right);
    g.top = downwards(top);
    g.bottom = downwards(bottom);
    return g;
}

} // namespace measure
