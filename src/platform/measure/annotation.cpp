#include "platform/measure/annotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace measure {

namespace {

void plot(Capture& picture, int x, int y, raster::Rgb colour) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return;
    uint8_t* p = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void frame(Capture& picture, double left, double top, double right, double bottom,
           raster::Rgb colour) {
    const int l = static_cast<int>(std::lround(left)), r = static_cast<int>(std::lround(right));
    const int t = static_cast<int>(std::lround(top)), b = static_cast<int>(std::lround(bottom));
    for (int x = std::max(l, 0); x <= std::min(r, picture.width - 1); ++x) {
        plot(picture, x, t, colour);
        plot(picture, x, b, colour);
    }
    for (int y = std::max(t, 0); y <= std::min(b, picture.height - 1); ++y) {
        plot(picture, l, y, colour);
        plot(picture, r, y, colour);
    }
}

} // namespace

Capture annotated(const Capture& capture, const Reference& reference, const Placement& placement) {
    Capture picture = capture;
    constexpr raster::Rgb grid{255, 0, 255}, border{0, 255, 0}, circle{0, 255, 255},
        fields{255, 255, 0}, measured{255, 0, 0};
    const double left = placement.x.offset, top = placement.y.offset;
    const double right = placement.x.to_capture(reference.width);
    const double bottom = placement.y.to_capture(reference.height);
    // The grid where the straight fit puts it, and a short red mark where each line was seen.
    for (const LinePosition& line : placement.lines_x) {
        const int x = static_cast<int>(std::floor(line.fitted));
        for (int y = static_cast<int>(top); y < bottom; y += 2)
            plot(picture, x, y, grid);
        const int seen = static_cast<int>(std::floor(line.measured));
        for (int y = 0; y < 6; ++y)
            plot(picture, seen, static_cast<int>(top) + 2 + y, measured);
    }
    for (const LinePosition& line : placement.lines_y) {
        const int y = static_cast<int>(std::floor(line.fitted));
        for (int x = static_cast<int>(left); x < right; x += 2)
            plot(picture, x, y, grid);
        const int seen = static_cast<int>(std::floor(line.measured));
        for (int x = 0; x < 6; ++x)
            plot(picture, static_cast<int>(left) + 2 + x, seen, measured);
    }
    frame(picture, left, top, right - 1, bottom - 1, border);
    const double cx = placement.x.to_capture(reference.centre_x + 0.5);
    const double cy = placement.y.to_capture(reference.centre_y + 0.5);
    const double rx = placement.x.scale * reference.radius_x;
    const double ry = placement.y.scale * reference.radius_y;
    const int steps = static_cast<int>(8 * (rx + ry)) + 16;
    for (int i = 0; i < steps; ++i) {
        const double angle = 2 * std::numbers::pi * i / steps;
        plot(picture, static_cast<int>(std::floor(cx + rx * std::cos(angle))),
             static_cast<int>(std::floor(cy + ry * std::sin(angle))), circle);
    }
    for (const GratingField& field : reference.gratings)
        frame(picture, placement.x.to_capture(field.box.left),
              placement.y.to_capture(field.box.top),
              placement.x.to_capture(field.box.right + 1) - 1,
              placement.y.to_capture(field.box.bottom + 1) - 1, fields);
    for (const PixelBox& area : reference.solid_areas)
        frame(picture, placement.x.to_capture(area.left) + 1, placement.y.to_capture(area.top) + 1,
              placement.x.to_capture(area.right + 1) - 2,
              placement.y.to_capture(area.bottom + 1) - 2, fields);
    return picture;
}

} // namespace measure
