// The grid lines of the reference in a capture: each line's centre, looked for where the
// placement found so far puts it, and the straight fit through the centres found. The search
// keeps up with a picture that a display chain bends, line by line from those already found.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/measure/placement.h"
#include "platform/measure/reference.h"

namespace measure {

// An axis of a picture: along x the columns, along y the rows.
enum class Axis { x, y };

// How far, in mode pixels, a line's surroundings must be plain so that a scaler's filter (up
// to three pixels of the larger of the two pictures each way) sees nothing else; and a closer
// margin, for cards whose grid cells are too small to hold the plain one on both sides of a
// line.
int plain_margin(double scale);
int close_margin(double scale);

// A stretch of a grid line that stands alone: one colour between plain surroundings of another.
struct Line {
    int along;    // the line's column (vertical lines) or row
    int from, to; // the stretch across the other axis where it stands alone, inclusive
    float line;   // the line's luminance and its surroundings'
    float ground;
};

// The stretches of the grid line at column (or row) at, each with margin mode pixels of plain
// surroundings on both sides and shortened by margin_along at both ends.
std::vector<Line> plain_stretches(const Reference& reference, Axis axis, int at, int margin,
                                  int margin_along);

// Where the lines found so far put any mode coordinate along an axis: between two of them on
// the straight segment through both, beyond the outermost ones along the slope of the last
// segment, and on the straight placement while fewer than two are found. A chain that bends
// the picture moves the lines away from the straight placement, but never far from where
// their neighbours say.
class Bend {
  public:
    Bend(const AxisMap& straight, const std::vector<LinePosition>& lines) : straight_(straight) {
        for (const LinePosition& line : lines)
            knots_.push_back({line.mode_pixel + 0.5, line.measured});
        std::sort(knots_.begin(), knots_.end());
    }
    double to_capture(double mode) const {
        if (knots_.size() < 2)
            return straight_.to_capture(mode);
        const auto after =
            std::upper_bound(knots_.begin() + 1, knots_.end() - 1, Knot{mode, 0},
                             [](const Knot& a, const Knot& b) { return a.mode < b.mode; });
        const Knot& a = *(after - 1);
        const Knot& b = *after;
        return a.capture + (mode - a.mode) * (b.capture - a.capture) / (b.mode - a.mode);
    }
    double scale() const { return straight_.scale; }

  private:
    struct Knot {
        double mode, capture;
        bool operator<(const Knot& other) const { return mode < other.mode; }
    };
    AxisMap straight_;
    std::vector<Knot> knots_;
};

// The bend that the lines show, where they show one: some line more than a mode pixel off
// the straight fit. Otherwise the straight fit, which the lines' own small scatter (a
// nearest-neighbour scaler moves each by up to half a pixel) does not disturb.
Bend bend_of(const AxisMap& straight, const std::vector<LinePosition>& lines);

// The least-squares straight map through the lines' measured centres against the middles of
// their mode pixels, of the lines for which take(line) holds; nullopt where fewer than fewest
// are taken or they all lie at one mode coordinate.
template <typename Take>
std::optional<AxisMap> least_squares(const std::vector<LinePosition>& lines, int fewest,
                                     Take take) {
    double n = 0, sm = 0, sc = 0, smm = 0, smc = 0;
    for (const LinePosition& line : lines) {
        const double m = line.mode_pixel + 0.5;
        if (!take(line))
            continue;
        n += 1;
        sm += m;
        sc += line.measured;
        smm += m * m;
        smc += m * line.measured;
    }
    const double det = n * smm - sm * sm;
    if (n < fewest || det <= 0)
        return std::nullopt;
    AxisMap map;
    map.scale = (n * smc - sm * sc) / det;
    map.offset = (sc - map.scale * sm) / n;
    return map;
}

// The ground of a profile across a line: the mean of its outer fifth at both ends.
double outer_ground(const std::vector<double>& profile);

// One axis from the lines with plain surroundings, or, where too few lines have them, from
// the lines with the closer margin.
std::optional<AxisMap> fit_axis(const Plane& capture, const Reference& reference, Axis axis,
                                const AxisMap& across, const Bend& placed, const Bend& along,
                                std::vector<LinePosition>& found);

} // namespace measure
