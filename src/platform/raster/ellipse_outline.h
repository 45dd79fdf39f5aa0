// The outline of an axis-aligned ellipse by the integer midpoint algorithm, shared by the arc
// and the filled ellipse so that a fill always meets its own outline. Internal to the raster
// module.
#pragma once

#include <algorithm>
#include <cstdint>

namespace raster {

// Radii beyond this are drawn at this size: twice the largest radius a 16-bit caller can pass
// and far beyond any adapter's screen. It keeps every 64-bit error term below 2^53 and bounds
// the work of one ellipse to a few hundred thousand steps.
constexpr int64_t max_radius = int64_t{1} << 16;

// The magnitude of a radius, limited to max_radius: a negative radius means its absolute value.
inline int64_t usable_radius(int radius) {
    const int64_t magnitude = radius < 0 ? -static_cast<int64_t>(radius) : radius;
    return std::min(magnitude, max_radius);
}

// Visits the outline's points in the quadrant right of and above the centre as offsets
// (dx, dy) with dy counted upwards, from (0, ry) to (rx, 0), every row and column reached and
// each point 8-connected to the one before: dx never falls and dy never rises. The other
// quadrants are its mirror images. A zero radius gives the straight segment along the other
// axis (a single point when both are zero). Both radii must lie in 0..max_radius. The visitor
// returns false to stop the walk early, once the rest of the outline is of no interest.
template <typename Visit> void for_each_quadrant_point(int64_t rx, int64_t ry, Visit visit) {
    if (rx == 0 || ry == 0) {
        for (int64_t dy = ry; dy > 0; --dy) {
            if (!visit(int64_t{0}, dy))
                return;
        }
        for (int64_t dx = 0; dx <= rx; ++dx) {
            if (!visit(dx, int64_t{0}))
                return;
        }
        return;
    }
    const int64_t rx2 = rx * rx;
    const int64_t ry2 = ry * ry;
    int64_t x = 0;
    int64_t y = ry;
    // Region 1, where the outline is flatter than 45 degrees: x advances every step, and y
    // drops when the midpoint below the next column lies on or outside the ellipse. The error
    // terms are four times F(x, y) = ry^2 x^2 + rx^2 y^2 - rx^2 ry^2 at that midpoint
    // (x + 1, y - 1/2), so that they stay integers.
    int64_t error = 4 * ry2 - 4 * rx2 * ry + rx2;
    while (ry2 * x < rx2 * y) {
        if (!visit(x, y))
            return;
        ++x;
        if (error < 0) {
            error += 4 * ry2 * (2 * x + 1);
        } else {
            --y;
            error += 4 * ry2 * (2 * x + 1) - 8 * rx2 * y;
        }
    }
    // Region 2, steeper than 45 degrees: y drops every step, and x advances when the midpoint
    // (x + 1/2, y - 1) lies on or inside the ellipse. Its error term follows from the last one
    // by the difference of the two midpoints, with no large products.
    error += -ry2 * (4 * x + 3) - rx2 * (4 * y - 3);
    while (true) {
        if (!visit(x, y))
            return;
        if (y == 0)
            break;
        --y;
        if (error > 0) {
            error += 4 * rx2 * (1 - 2 * y);
        } else {
            ++x;
            error += 8 * ry2 * x + 4 * rx2 * (1 - 2 * y);
        }
    }
    // A very flat ellipse can reach the axis in region 1 before x reaches rx; its tip is the
    // rest of that row.
    while (x < rx) {
        ++x;
        if (!visit(x, int64_t{0}))
            return;
    }
}

} // namespace raster
