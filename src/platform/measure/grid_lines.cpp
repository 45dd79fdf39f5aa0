// Sections:
//   margins      how far around a line the card must be plain for its centre to be measured
//   one line     a line's plain stretches in the reference, and its centre in the capture
//   the fit      the straight fit through the centres
//   following    a line followed from a guess at its centre until the window sits on it
//   one axis     every line of one axis, found from the placement and from each other
#include "platform/measure/grid_lines.h"

#include <cmath>

namespace measure {

// ---- margins ----

// How far, in mode pixels, a line's surroundings must be plain so that a scaler's filter
// (up to three pixels of the larger of the two pictures each way) sees nothing else.
int plain_margin(double scale) {
    return static_cast<int>(std::ceil(std::max(3.0, 3.0 / scale))) + 2;
}

// A closer margin, for cards whose grid cells are too small to hold the plain one on both
// sides of a line: the 200-line modes keep only 11 rows a cell, and at their own size a
// capture has no filter to see beyond its pixels.
int close_margin(double scale) {
    return static_cast<int>(std::ceil(std::max(2.0, 3.0 / scale))) + 1;
}

// ---- one line ----

std::vector<Line> plain_stretches(const Reference& reference, Axis axis, int at, int margin,
                                  int margin_along) {
    const int length = axis == Axis::x ? reference.height : reference.width;
    const int across = axis == Axis::x ? reference.width : reference.height;
    std::vector<Line> stretches;
    if (at - margin < 0 || at + margin >= across)
        return stretches;
    const auto index = [&](int a, int b) {
        return axis == Axis::x ? reference.at(a, b) : reference.at(b, a);
    };
    const auto light = [&](int a, int b) {
        return axis == Axis::x ? reference.light(a, b) : reference.light(b, a);
    };
    // The clock's digits and the adapter's name differ from card to card of one picture: a
    // line is not measured near them.
    const auto near = [&](const PixelBox& box, int b) {
        if (box.empty())
            return false;
        const int x = axis == Axis::x ? at : b, y = axis == Axis::x ? b : at;
        const int mx = axis == Axis::x ? margin : margin_along;
        const int my = axis == Axis::x ? margin_along : margin;
        return x >= box.left - mx && x <= box.right + mx && y >= box.top - my &&
               y <= box.bottom + my;
    };
    const auto near_clock = [&](int b) {
        return near(reference.clock, b) || near(reference.name, b);
    };
    // The line's colour and its ground's at b, or -1 where the surroundings are not plain.
    const auto kind = [&](int b) -> int {
        if (b >= length || near_clock(b))
            return -1;
        const int line = index(at, b);
        const int ground = index(at - 1, b);
        if (line == ground)
            return -1;
        for (int j = 1; j <= margin; ++j)
            if (index(at - j, b) != ground || index(at + j, b) != ground)
                return -1;
        return line * 256 + ground;
    };
    int start = 0;
    int current = kind(0);
    for (int b = 1; b <= length; ++b) {
        const int here = kind(b);
        if (here == current)
            continue;
        if (current >= 0 && b - 1 - margin_along >= start + margin_along)
            stretches.push_back({at, start + margin_along, b - 1 - margin_along, light(at, start),
                                 light(at - 1, start)});
        start = b;
        current = here;
    }
    return stretches;
}

double outer_ground(const std::vector<double>& profile) {
    const int n = static_cast<int>(profile.size());
    const int edge = std::max(1, n / 5);
    double ground = 0;
    for (int k = 0; k < edge; ++k)
        ground += profile[k] + profile[n - 1 - k];
    return ground / (2 * edge);
}

namespace {

// The centre of one grid line in the capture, from the capture's pixels across it summed
// along its plain stretches, in a window of margin mode pixels each way around centre;
// nullopt where it does not show. brightest is where the line stands out most from its ground,
// when it stands out at all (else it is left as it was).
std::optional<LinePosition> line_centre(const Plane& capture, Axis axis,
                                        const std::vector<Line>& parts, double centre, double scale,
                                        const Bend& along, int margin, double& brightest) {
    const int at = parts.front().along;
    const int extent_across = axis == Axis::x ? capture.width : capture.height;
    const int extent_along = axis == Axis::x ? capture.height : capture.width;
    const int first = static_cast<int>(std::ceil(centre - scale * (margin - 0.5)));
    const int last = static_cast<int>(std::floor(centre + scale * (margin - 0.5))) - 1;
    if (first < 0 || last >= extent_across || last - first < 4)
        return std::nullopt;
    // Each stretch's pixels are summed with the sign of its own contrast, so that a stretch
    // where the line is darker than its ground adds to one where it is brighter instead of
    // taking from it; contrast is then the stretches' mean, always positive.
    std::vector<double> sums(last - first + 1, 0.0);
    double contrast = 0;
    int rows = 0;
    for (const Line& part : parts) {
        const int from = std::max(0, static_cast<int>(std::ceil(along.to_capture(part.from))));
        const int to = std::min(extent_along - 1,
                                static_cast<int>(std::floor(along.to_capture(part.to + 1))) - 1);
        if (to < from)
            continue;
        const double sign = part.line > part.ground ? 1 : -1;
        for (int b = from; b <= to; ++b) {
            for (int a = first; a <= last; ++a)
                sums[a - first] += sign * (axis == Axis::x ? capture.at(a, b) : capture.at(b, a));
        }
        contrast += std::fabs(part.line - part.ground) * (to - from + 1);
        rows += to - from + 1;
    }
    if (rows == 0)
        return std::nullopt;
    contrast /= rows;
    if (contrast < 16)
        return std::nullopt;
    const int n = static_cast<int>(sums.size());
    const double ground = outer_ground(sums);
    double weight = 0, moment = 0, peak = 0;
    for (int k = 0; k < n; ++k) {
        const double w = (contrast > 0 ? 1 : -1) * (sums[k] - ground);
        weight += w;
        moment += w * (first + k + 0.5);
        if (w > peak) {
            peak = w;
            // Only a pixel that stands out as a line does marks one.
            if (w >= 0.25 * rows * std::fabs(contrast))
                brightest = first + k + 0.5;
        }
    }
    if (weight <= 0.05 * rows * std::fabs(contrast) * scale)
        return std::nullopt;
    LinePosition line;
    line.mode_pixel = at;
    line.measured = moment / weight;
    // Its width, and whether every pixel across it is either ground or line: a nearest
    // neighbour scaler copies pixels, any other blends them at the line's edges.
    int blended = 0;
    for (int k = 0; k < n; ++k) {
        const double level = (contrast > 0 ? 1 : -1) * (sums[k] - ground) / peak;
        if (level >= 0.5)
            line.width += 1;
        if (level > 0.15 && level < 0.85)
            ++blended;
    }
    line.sharp = blended == 0;
    return line;
}

// ---- the fit ----

// The straight fit of the measured centres against the lines' mode coordinates; lines that
// lie far off it are left out and the fit taken again. Far off means beyond a pixel (or a
// quarter of a mode pixel) and beyond four times the median line's distance: a chain that
// bends the picture moves every line a little, and those lines are what the linearity is
// measured from; a line taken for another is off on its own.
std::optional<AxisMap> fit_lines(std::vector<LinePosition>& lines) {
    for (int round = 0; round < 2; ++round) {
        const std::optional<AxisMap> fitted =
            least_squares(lines, 3, [](const LinePosition&) { return true; });
        if (!fitted)
            return std::nullopt;
        const AxisMap map = *fitted;
        std::vector<double> distances;
        for (LinePosition& line : lines) {
            line.fitted = map.to_capture(line.mode_pixel + 0.5);
            distances.push_back(std::fabs(line.measured - line.fitted));
        }
        const double worst = *std::max_element(distances.begin(), distances.end());
        std::nth_element(distances.begin(), distances.begin() + distances.size() / 2,
                         distances.end());
        const double far = std::max({1.0, 0.25 * map.scale, 4 * distances[distances.size() / 2]});
        if (round == 1 || worst < far)
            return map;
        std::erase_if(lines, [&](const LinePosition& line) {
            return std::fabs(line.measured - line.fitted) >= far;
        });
    }
    return std::nullopt;
}

// ---- following ----

// A grid line's plain stretches, for windows of two sizes: margin mode pixels each way for
// its centre, and wide for finding it at all where a bend has moved it far.
struct LineParts {
    std::vector<Line> narrow, wide;
    int margin = 0, wide_margin = 0;
};

// A line followed from a guess at its centre: its brightest pixel in a wide window around
// the guess (where the card leaves room for one), then its centre in a window around that,
// then again around what was measured until it stays put, so that the window ends up centred
// on the line and holds its plain surroundings on both sides. A window that holds only part
// of the line would pull its centre towards the window's own. nullopt when the line does not
// show, or when it ends up more than reach capture pixels from the guess: then the window has
// wandered onto something else.
std::optional<LinePosition> follow_line(const Plane& capture, Axis axis, const LineParts& parts,
                                        double guess, double reach, double scale,
                                        const Bend& along) {
    double centre = guess, brightest = guess;
    if (!parts.wide.empty()) {
        line_centre(capture, axis, parts.wide, guess, scale, along, parts.wide_margin, brightest);
        if (std::fabs(brightest - guess) <= reach)
            centre = brightest;
    }
    // A centre that still moves after a few windows (where a nearest-neighbour scaler has
    // dropped or doubled a row of the line's ground) is taken as the last window gives it.
    double earlier = -1e9;
    std::optional<LinePosition> line;
    for (int step = 0; step < 6; ++step) {
        line =
            line_centre(capture, axis, parts.narrow, centre, scale, along, parts.margin, brightest);
        if (step == 0 && std::fabs(brightest - centre) > 0.5 * scale &&
            std::fabs(brightest - guess) <= reach) {
            centre = brightest;
            continue;
        }
        if (!line || std::fabs(line->measured - guess) > reach)
            return std::nullopt;
        // Settled, or back where a window before put it: the windows' whole-pixel ends can
        // take turns between two places a few hundredths of a pixel apart.
        if (std::fabs(line->measured - centre) < 0.05 || std::fabs(line->measured - earlier) < 0.01)
            return line;
        earlier = centre;
        centre = line->measured;
    }
    return line;
}

// ---- one axis ----

// One axis from its grid lines, starting from the placement found so far. First the lines
// that lie where that placement puts them (straight, or as the lines found before bend it); then,
// round by round, the lines next to those found, each looked for where its found neighbours put it,
// so that the search follows a picture that the chain bends, however far the bend moves the lines
// from the straight placement.
std::optional<AxisMap> fit_axis_within(const Plane& capture, const Reference& reference, Axis axis,
                                       const AxisMap& across, const Bend& placed, const Bend& along,
                                       int margin, int margin_along,
                                       std::vector<LinePosition>& found) {
    // Wide enough for the bends that the grid's spacing lets one tell from a shift by a
    // whole line.
    const int wide_margin = 2 * margin;
    struct Candidate {
        LineParts parts;
        std::optional<LinePosition> line;
    };
    std::vector<Candidate> candidates;
    for (int at : axis == Axis::x ? reference.grid_x : reference.grid_y) {
        LineParts parts{plain_stretches(reference, axis, at, margin, margin_along),
                        plain_stretches(reference, axis, at, wide_margin, margin_along), margin,
                        wide_margin};
        if (!parts.narrow.empty())
            candidates.push_back({std::move(parts), std::nullopt});
    }
    const auto search = [&](Candidate& c, double guess, double reach) {
        c.line =
            follow_line(capture, axis, c.parts, guess, reach * across.scale, across.scale, along);
    };
    // Where the capture is straight (or bent as the lines found before say), a line is within
    // a pixel or so of the placement. A bent capture may put another line there by chance, but only
    // one here and there: the longest run of neighbours found there is where the placement holds,
    // and the rest is found from it.
    for (Candidate& c : candidates)
        search(c, placed.to_capture(c.parts.narrow.front().along + 0.5), 1.5);
    int run_first = 0, run_length = 0;
    for (int i = 0, length = 0; i < static_cast<int>(candidates.size()); ++i) {
        length = candidates[i].line ? length + 1 : 0;
        if (length > run_length) {
            run_length = length;
            run_first = i - length + 1;
        }
    }
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i)
        if (i < run_first || i >= run_first + run_length)
            candidates[i].line.reset();
    // Beside a found line, its neighbour's place is known to a few mode pixels at the
    // strongest bends the grid's spacing allows. A line further away is looked for only when
    // those between do not show, since its place is known less well the further it lies: a
    // scaler that drops whole rows or columns may leave a line out altogether, and the lines
    // beyond it are still where the found ones say.
    const int count = static_cast<int>(candidates.size());
    for (int round = 0, distance = 1; round < 2 * count && distance < count; ++round) {
        std::vector<LinePosition> known;
        std::vector<bool> beside(count, false);
        for (int i = 0; i < count; ++i) {
            if (!candidates[i].line)
                continue;
            known.push_back(*candidates[i].line);
            for (int j = std::max(0, i - distance); j <= std::min(count - 1, i + distance); ++j)
                beside[j] = true;
        }
        const Bend bend(across, known);
        bool grew = false;
        for (int i = 0; i < count; ++i) {
            Candidate& c = candidates[i];
            if (c.line || !beside[i])
                continue;
            search(c, bend.to_capture(c.parts.narrow.front().along + 0.5), wide_margin - 1.0);
            grew = grew || c.line.has_value();
        }
        distance = grew ? 1 : distance + 1;
    }
    found.clear();
    for (const Candidate& c : candidates)
        if (c.line)
            found.push_back(*c.line);
    return fit_lines(found);
}

} // namespace

// The bend that the lines show, where they show one: some line more than a mode pixel off
// the straight fit. Otherwise the straight fit, which the lines' own small scatter (a
// nearest-neighbour scaler moves each by up to half a pixel) does not disturb.
Bend bend_of(const AxisMap& straight, const std::vector<LinePosition>& lines) {
    for (const LinePosition& line : lines)
        if (std::fabs(line.measured - line.fitted) > straight.scale)
            return Bend(straight, lines);
    return Bend(straight, {});
}

// One axis from the lines with plain surroundings, or, where too few lines have them, from
// the lines with the closer margin.
std::optional<AxisMap> fit_axis(const Plane& capture, const Reference& reference, Axis axis,
                                const AxisMap& across, const Bend& placed, const Bend& along,
                                std::vector<LinePosition>& found) {
    std::optional<AxisMap> map =
        fit_axis_within(capture, reference, axis, across, placed, along, plain_margin(across.scale),
                        plain_margin(along.scale()), found);
    if (map && found.size() >= 3)
        return map;
    return fit_axis_within(capture, reference, axis, across, placed, along,
                           close_margin(across.scale), close_margin(along.scale()), found);
}

} // namespace measure
