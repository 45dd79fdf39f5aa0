#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "platform/raster/ellipse_outline.h"
#include "platform/raster/primitives.h"
#include "platform/raster/span.h"

namespace raster {

namespace {

// One row of a filled ellipse, clipped to the surface: the interior's run, painted with the
// fill style, then the outline's runs left and right of it. A run whose left lies beyond its
// right is empty.
struct EllipseRow {
    int fill_left, fill_right;
    int outline_left[2], outline_right[2];
};

// Sines and cosines in fixed point: round(2^sine_shift * sin(d)) for whole degrees.
constexpr int sine_shift = 14;
constexpr int64_t sine_one = int64_t{1} << sine_shift;

// round(16384 * sin(d)) for d = 0..90; the other quadrants follow by symmetry.
constexpr int64_t quarter_sine[91] = {
    0,     286,   572,   857,   1143,  1428,  1713,  1997,  2280,  2563,  // 0..9
    2845,  3126,  3406,  3686,  3964,  4240,  4516,  4790,  5063,  5334,  // 10..19
    5604,  5872,  6138,  6402,  6664,  6924,  7182,  7438,  7692,  7943,  // 20..29
    8192,  8438,  8682,  8923,  9162,  9397,  9630,  9860,  10087, 10311, // 30..39
    10531, 10749, 10963, 11174, 11381, 11585, 11786, 11982, 12176, 12365, // 40..49
    12551, 12733, 12911, 13085, 13255, 13421, 13583, 13741, 13894, 14044, // 50..59
    14189, 14330, 14466, 14598, 14726, 14849, 14968, 15082, 15191, 15296, // 60..69
    15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964, 16026, 16083, // 70..79
    16135, 16182, 16225, 16262, 16294, 16322, 16344, 16362, 16374, 16382, // 80..89
    16384,                                                                // 90
};

int normal_degrees(int64_t degrees) {
    return static_cast<int>(((degrees % 360) + 360) % 360);
}

int64_t fixed_sine(int64_t degrees) {
    const int d = normal_degrees(degrees);
    if (d <= 90)
        return quarter_sine[d];
    if (d <= 180)
        return quarter_sine[180 - d];
    if (d <= 270)
        return -quarter_sine[d - 180];
    return -quarter_sine[360 - d];
}

int64_t fixed_cosine(int64_t degrees) {
    return fixed_sine(degrees + 90);
}

// radius * value / sine_one rounded to the nearest integer, halves away from zero.
int64_t scale_rounded(int64_t radius, int64_t value) {
    const int64_t product = radius * value;
    const int64_t magnitude = ((product < 0 ? -product : product) + sine_one / 2) >> sine_shift;
    return product < 0 ? -magnitude : magnitude;
}

// A direction in the plane with y counted upwards.
struct Direction {
    int64_t x;
    int64_t y;
};

int64_t cross(const Direction& a, const Direction& b) {
    return a.x * b.y - a.y * b.x;
}
int64_t dot(const Direction& a, const Direction& b) {
    return a.x * b.x + a.y * b.y;
}

// The angles of an arc: start in 0..359 and the counter-clockwise sweep from it, or the
// whole ellipse.
struct ArcAngles {
    bool whole = false;
    int start = 0;
    int sweep = 0; // 0..359
};

ArcAngles arc_angles(int start_deg, int end_deg) {
    ArcAngles angles;
    if (static_cast<int64_t>(end_deg) - start_deg >= 360) {
        angles.whole = true;
        return angles;
    }
    angles.start = normal_degrees(start_deg);
    int end = normal_degrees(end_deg);
    if (end < angles.start)
        end += 360;
    angles.sweep = end - angles.start;
    return angles;
}

// Decides whether a direction lies on the arc by the signs of cross products with the start
// and end directions, so no angle is ever computed.
class ArcTest {
  public:
    explicit ArcTest(const ArcAngles& angles)
        : whole_(angles.whole),
          sweep_(angles.sweep), start_{fixed_cosine(angles.start), fixed_sine(angles.start)},
          end_{fixed_cosine(angles.start + angles.sweep), fixed_sine(angles.start + angles.sweep)} {
    }

    bool contains(const Direction& p) const {
        if (whole_)
            return true;
        if (sweep_ == 0)
            return cross(start_, p) == 0 && dot(start_, p) > 0;
        // Up to a half turn, p must be counter-clockwise of the start and clockwise of the end.
        if (sweep_ <= 180)
            return cross(start_, p) >= 0 && cross(p, end_) >= 0;
        // Beyond a half turn, p is on the arc unless it lies strictly inside the gap from the
        // end back round to the start.
        return !(cross(end_, p) > 0 && cross(p, start_) > 0);
    }

  private:
    bool whole_;
    int sweep_;
    Direction start_;
    Direction end_;
};

// Whether the arc reaches the closed quadrant from `from` to from + 90 degrees. The arc's
// ends lie on whole degrees, so an arc that misses a quadrant misses it by a degree at least,
// far more than the fixed-point directions are out.
bool arc_meets_quadrant(const ArcAngles& angles, int from) {
    if (angles.whole)
        return true;
    const auto within = [](int angle, int first, int length) {
        return normal_degrees(int64_t{angle} - first) <= length;
    };
    return within(from, angles.start, angles.sweep) || within(angles.start, from, 90);
}

void plot(Surface& surface, int64_t x, int64_t y, uint8_t colour) {
    if (x >= 0 && y >= 0 && x < surface.width && y < surface.height) {
        surface.row(static_cast<int>(y))[x] = colour;
    }
}

bool box_meets_surface(const Surface& surface, int64_t cx, int64_t cy, int64_t rx, int64_t ry) {
    return surface.width > 0 && surface.height > 0 && cx + rx >= 0 && cx - rx < surface.width &&
           cy + ry >= 0 && cy - ry < surface.height;
}

// Which quadrant offsets can land on the surface in some mirror image: dx up to the farther
// side of the surface, dy down to the nearest row. The outline walk moves outwards in dx and
// inwards in dy, so once a point is past either limit the rest of the walk is off the surface.
struct VisibleOffsets {
    int64_t dx_limit;
    int64_t dy_floor;

    VisibleOffsets(const Surface& surface, int64_t cx, int64_t cy)
        : dx_limit(std::max(cx, surface.width - 1 - cx)),
          dy_floor(cy < 0 ? -cy : (cy >= surface.height ? cy - (surface.height - 1) : 0)) {}

    bool passed(int64_t dx, int64_t dy) const { return dx > dx_limit || dy < dy_floor; }
};

// The arc of an ellipse flattened to a segment: the point at angle a is r * cos a along the
// horizontal (or r * sin a along the vertical), so the arc covers the segment between the
// extremes of that function over the arc's angles.
void draw_flat_arc(Surface& surface, int64_t cx, int64_t cy, const ArcAngles& angles, int64_t rx,
                   int64_t ry, uint8_t colour) {
    const int first = angles.whole ? 0 : angles.start;
    const int last = angles.whole ? 359 : angles.start + angles.sweep;
    const auto reached = [&](int degrees) {
        return angles.whole || (first <= degrees && degrees <= last) ||
               (first <= degrees + 360 && degrees + 360 <= last);
    };
    if (rx == 0) {
        int64_t low = std::min(fixed_sine(first), fixed_sine(last));
        int64_t high = std::max(fixed_sine(first), fixed_sine(last));
        if (reached(90))
            high = sine_one;
        if (reached(270))
            low = -sine_one;
        const int64_t top = cy - scale_rounded(ry, high);
        const int64_t bottom = cy - scale_rounded(ry, low);
        if (cx < 0 || cx >= surface.width)
            return;
        for (int64_t y = std::max<int64_t>(top, 0);
             y <= std::min<int64_t>(bottom, surface.height - 1); ++y) {
            surface.row(static_cast<int>(y))[cx] = colour;
        }
    } else {
        int64_t low = std::min(fixed_cosine(first), fixed_cosine(last));
        int64_t high = std::max(fixed_cosine(first), fixed_cosine(last));
        if (reached(0))
            high = sine_one;
        if (reached(180))
            low = -sine_one;
        write_clipped_run(surface, cy, cx + scale_rounded(rx, low), cx + scale_rounded(rx, high),
                          colour);
    }
}

// The rows of an ellipse wholly on the surface, nothing to clip. The walk meets each row's
// outline points one after another, from the nearest to the centre to the farthest; the
// interior lies between the nearest ones, which the outline runs reach.
int inside_ellipse_rows(int64_t cx, int64_t cy, int64_t rx, int64_t ry,
                        std::vector<EllipseRow>& rows) {
    const size_t first = rows.size();
    rows.resize(first + static_cast<size_t>(2 * ry + 1));
    const auto emit = [&](int64_t dy, int64_t near, int64_t far) {
        const EllipseRow row{static_cast<int>(cx - near + 1),
                             static_cast<int>(cx + near - 1),
                             {static_cast<int>(cx - far), static_cast<int>(cx + near)},
                             {static_cast<int>(cx - near), static_cast<int>(cx + far)}};
        rows[first + static_cast<size_t>(ry - dy)] = row;
        rows[first + static_cast<size_t>(ry + dy)] = row;
    };
    int64_t row_dy = -1, near = 0, far = 0;
    for_each_quadrant_point(rx, ry, [&](int64_t dx, int64_t dy) {
        if (dy != row_dy) {
            if (row_dy >= 0)
                emit(row_dy, near, far);
            row_dy = dy;
            near = dx;
        }
        far = dx;
        return true;
    });
    emit(row_dy, near, far);
    return static_cast<int>(cy - ry);
}

// The rows of the filled ellipse that lie on the surface, appended to rows; returns the
// first one's y (0 where there are none).
int ellipse_rows(const Surface& surface, int cx, int cy, int rx, int ry,
                 std::vector<EllipseRow>& rows) {
    const int64_t x_radius = usable_radius(rx);
    const int64_t y_radius = usable_radius(ry);
    if (!box_meets_surface(surface, cx, cy, x_radius, y_radius))
        return 0;
    if (cx - x_radius >= 0 && cx + x_radius < surface.width && cy - y_radius >= 0 &&
        cy + y_radius < surface.height)
        return inside_ellipse_rows(cx, cy, x_radius, y_radius, rows);
    const size_t first = rows.size();
    const int64_t top = std::max<int64_t>(int64_t{cy} - y_radius, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{cy} + y_radius, surface.height - 1);
    // The outline's points of one row lie next to each other, from the nearest to the centre
    // (kept in outline_left[0] until the end) to the farthest (in outline_right[0]).
    rows.resize(first + static_cast<size_t>(bottom - top + 1),
                EllipseRow{0, -1, {INT_MAX, 0}, {-1, -1}});
    const auto mark = [&](int64_t y, int64_t dx) {
        if (y >= top && y <= bottom) {
            EllipseRow& row = rows[first + static_cast<size_t>(y - top)];
            row.outline_left[0] = std::min(row.outline_left[0], static_cast<int>(dx));
            row.outline_right[0] = std::max(row.outline_right[0], static_cast<int>(dx));
        }
    };
    // Points past the visible offsets lie off the surface in every mirror image. Where the
    // walk stops at a point beyond both sides, that row and every one nearer the centre have
    // an interior across the whole surface.
    const VisibleOffsets visible(surface, cx, cy);
    int64_t across_within = -1;
    for_each_quadrant_point(x_radius, y_radius, [&](int64_t dx, int64_t dy) {
        if (dy < visible.dy_floor)
            return false;
        if (dx > visible.dx_limit) {
            across_within = dy;
            return false;
        }
        mark(cy - dy, dx);
        mark(cy + dy, dx);
        return true;
    });
    const int64_t last_column = surface.width - 1;
    const auto clipped = [&](int64_t left, int64_t right, int& out_left, int& out_right) {
        left = std::max<int64_t>(left, 0);
        right = std::min<int64_t>(right, last_column);
        out_left = left <= right ? static_cast<int>(left) : 0;
        out_right = left <= right ? static_cast<int>(right) : -1;
    };
    for (size_t i = first; i < rows.size(); ++i) {
        EllipseRow& row = rows[i];
        const int64_t near = row.outline_left[0];
        const int64_t far = row.outline_right[0];
        const int64_t y = top + static_cast<int64_t>(i - first);
        // The interior of each row reaches the outermost outline point of that row.
        if ((y >= cy ? y - cy : cy - y) <= across_within)
            clipped(0, last_column, row.fill_left, row.fill_right);
        else if (far >= 0)
            clipped(cx - far, cx + far, row.fill_left, row.fill_right);
        if (far >= 0) {
            clipped(cx - far, cx - near, row.outline_left[0], row.outline_right[0]);
            clipped(cx + near, cx + far, row.outline_left[1], row.outline_right[1]);
        } else {
            clipped(1, 0, row.outline_left[0], row.outline_right[0]);
        }
    }
    return static_cast<int>(top);
}

// Draws one row of a filled ellipse at row y; uniform is uniform_colour(fill).
void draw_ellipse_row(Surface& surface, int y, const EllipseRow& row, const FillStyle& fill,
                      int uniform, uint8_t outline_colour) {
    uint8_t* const pixels = surface.row(y);
    if (row.fill_left <= row.fill_right) {
        if (uniform >= 0)
            store_run(pixels + row.fill_left,
                      static_cast<std::size_t>(row.fill_right - row.fill_left) + 1,
                      repeated(static_cast<uint8_t>(uniform)));
        else
            write_span(surface, y, row.fill_left, row.fill_right, fill);
    }
    for (int side = 0; side < 2; ++side) {
        if (row.outline_left[side] <= row.outline_right[side])
            store_run(pixels + row.outline_left[side],
                      static_cast<std::size_t>(row.outline_right[side] - row.outline_left[side]) +
                          1,
                      repeated(outline_colour));
    }
}

} // namespace

void draw_arc(Surface& surface, int cx, int cy, int start_deg, int end_deg, int rx, int ry,
              uint8_t colour) {
    const int64_t x_radius = usable_radius(rx);
    const int64_t y_radius = usable_radius(ry);
    if (!box_meets_surface(surface, cx, cy, x_radius, y_radius))
        return;
    const ArcAngles angles = arc_angles(start_deg, end_deg);
    if (x_radius == 0 || y_radius == 0) {
        draw_flat_arc(surface, cx, cy, angles, x_radius, y_radius, colour);
        return;
    }
    const ArcTest arc(angles);
    // The mirror images with signs sx and sy lie in the quadrant from 0, 90, 180 or 270
    // degrees on, and only those that the arc reaches are walked. Along the walk each image
    // turns one way through its quadrant, from the vertical axis to the horizontal one, so
    // an arc that does not reach the walk's last point leaves that image for good once it
    // has entered and left it: when every image has, the walk stops.
    struct Mirror {
        int64_t sx, sy;
        bool stops, entered = false, left = false;
    };
    Mirror mirrors[4];
    int count = 0;
    for (const auto& [sx, sy, from] : {std::tuple{1, 1, 0}, std::tuple{-1, 1, 90},
                                       std::tuple{-1, -1, 180}, std::tuple{1, -1, 270}}) {
        if (arc_meets_quadrant(angles, from))
            mirrors[count++] = Mirror{sx, sy, !arc.contains(Direction{sx, 0})};
    }
    // The point (dx, dy) of the outline, dy counted downwards on screen, has the parametric
    // angle of the direction (dx * ry, -dy * rx).
    const VisibleOffsets visible(surface, cx, cy);
    for_each_quadrant_point(x_radius, y_radius, [&](int64_t dx, int64_t up) {
        if (visible.passed(dx, up))
            return false;
        bool all_left = true;
        for (int m = 0; m < count; ++m) {
            Mirror& mirror = mirrors[m];
            if (mirror.left)
                continue;
            const int64_t x = mirror.sx * dx;
            const int64_t y = -mirror.sy * up; // screen offset, downwards
            if (arc.contains(Direction{x * y_radius, -y * x_radius})) {
                plot(surface, cx + x, cy + y, colour);
                mirror.entered = true;
            } else if (mirror.entered && mirror.stops) {
                mirror.left = true;
            }
            all_left = all_left && mirror.left;
        }
        return !all_left;
    });
}

// Drawn a row at a time: each row's outline is drawn over its own interior only, so this
// matches filling the whole interior before the whole outline.
void fill_ellipse(Surface& surface, int cx, int cy, int rx, int ry, const FillStyle& fill,
                  uint8_t outline_colour) {
    std::vector<EllipseRow> rows;
    const int first_row = ellipse_rows(surface, cx, cy, rx, ry, rows);
    const int uniform = uniform_colour(fill);
    for (size_t i = 0; i < rows.size(); ++i)
        draw_ellipse_row(surface, first_row + static_cast<int>(i), rows[i], fill, uniform,
                         outline_colour);
}

} // namespace raster
