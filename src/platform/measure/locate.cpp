// Sections:
//   profiles     - the mean luminance of each column or row, of the capture and the reference
//   search       - scale and offset along one axis from the profiles, coarse then fine
//   match        - how well the placed reference agrees with the whole capture
//   grid lines   - each grid line's centre in the capture, and the straight fit through them
#include "platform/measure/locate.h"

#include <algorithm>
#include <cmath>

namespace measure {

Plane luminance_of(const Capture& capture) {
    Plane plane;
    plane.width = capture.width;
    plane.height = capture.height;
    plane.values.resize(static_cast<size_t>(capture.width) * capture.height);
    const uint8_t* p = capture.rgb.data();
    for (float& value : plane.values) {
        value = rec709_luminance(p[0], p[1], p[2]);
        p += 3;
    }
    return plane;
}

namespace {

// ---- profiles ----

// An axis of a picture: along x the columns, along y the rows.
enum class Axis { x, y };

// The mean of each column (or row) of a plane of width by height values, over the rows (or
// columns) from first to last, both included.
template <typename Value>
std::vector<double> profile(const Value* values, int width, int height, Axis axis, int first,
                            int last) {
    std::vector<double> sums(axis == Axis::x ? width : height, 0.0);
    if (last < first)
        return sums;
    for (int y = 0; y < height; ++y) {
        const Value* row = values + static_cast<size_t>(y) * width;
        if (axis == Axis::x) {
            if (y < first || y > last)
                continue;
            for (int x = 0; x < width; ++x)
                sums[x] += row[x];
        } else {
            double sum = 0;
            for (int x = first; x <= last; ++x)
                sum += row[x];
            sums[y] = sum;
        }
    }
    for (double& sum : sums)
        sum /= last - first + 1;
    return sums;
}

// ---- search ----

struct Candidate {
    double scale = 1;
    double offset = 0;
    double score = -2;
};

// The mean of the reference profile between two mode coordinates, linear within a pixel.
class ProfileMeans {
  public:
    explicit ProfileMeans(const std::vector<double>& values) : values_(values) {
        cumulative_.assign(values.size() + 1, 0.0);
        for (size_t i = 0; i < values.size(); ++i)
            cumulative_[i + 1] = cumulative_[i] + values[i];
    }
    double mean(double from, double to) const {
        const double span = to - from;
        return span > 0 ? (total_to(to) - total_to(from)) / span : 0;
    }
    double length() const { return static_cast<double>(values_.size()); }

  private:
    double total_to(double at) const {
        if (at <= 0)
            return 0;
        if (at >= length())
            return cumulative_.back();
        const auto whole = static_cast<size_t>(at);
        return cumulative_[whole] + (at - static_cast<double>(whole)) * values_[whole];
    }
    const std::vector<double>& values_;
    std::vector<double> cumulative_;
};

// The normalised cross-correlation of two equally long runs of values.
struct Correlation {
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int count = 0;
    void add(double a, double b) {
        sx += a;
        sy += b;
        sxx += a * a;
        syy += b * b;
        sxy += a * b;
        ++count;
    }
    double value() const {
        if (count < 2)
            return -2;
        const double n = count;
        const double va = sxx - sx * sx / n;
        const double vb = syy - sy * sy / n;
        if (va <= 1e-9 * n || vb <= 1e-9 * n)
            return -2;
        return (sxy - sx * sy / n) / std::sqrt(va * vb);
    }
};

// The capture profile averaged over groups of step samples.
std::vector<double> decimate(const std::vector<double>& values, int step) {
    std::vector<double> out(values.size() / step);
    for (size_t i = 0; i < out.size(); ++i) {
        double sum = 0;
        for (int k = 0; k < step; ++k)
            sum += values[i * step + k];
        out[i] = sum / step;
    }
    return out;
}

// The capture profile in samples of step capture pixels, with running sums for the
// correlation's means and variances over any stretch.
struct Samples {
    int step = 1;
    std::vector<double> values, sums, squares;
    Samples(const std::vector<double>& profile, int sample_step)
        : step(sample_step), values(decimate(profile, sample_step)) {
        sums.assign(values.size() + 1, 0.0);
        squares.assign(values.size() + 1, 0.0);
        for (size_t i = 0; i < values.size(); ++i) {
            sums[i + 1] = sums[i] + values[i];
            squares[i + 1] = squares[i] + values[i] * values[i];
        }
    }
    int size() const { return static_cast<int>(values.size()); }
};

// For the reference at one scale, the correlation with the capture at the offsets first,
// first + step, ... (count of them), in capture pixels; each offset's score goes to found.
// At least the share min_overlap of the shorter of the two must overlap, else the score is
// -2.
template <typename Found>
void scan_offsets(const Samples& capture, const ProfileMeans& ref, double scale, double first,
                  int count, double min_overlap, Found found) {
    const int step = capture.step;
    // Sample j of the placed reference covers the mode coordinates from (j step - first) /
    // scale on; only samples wholly inside the picture are used.
    const int ja = static_cast<int>(std::ceil(first / step));
    const int jb = static_cast<int>(std::floor((first + ref.length() * scale) / step)) - 1;
    if (jb < ja) {
        for (int k = 0; k < count; ++k)
            found(k, -2.0);
        return;
    }
    std::vector<double> placed(jb - ja + 1), sums(jb - ja + 2, 0.0), squares(jb - ja + 2, 0.0);
    for (int j = ja; j <= jb; ++j) {
        const double from = (j * double(step) - first) / scale;
        const double value = ref.mean(from, from + step / scale);
        placed[j - ja] = value;
        sums[j - ja + 1] = sums[j - ja] + value;
        squares[j - ja + 1] = squares[j - ja] + value * value;
    }
    const double picture = placed.size();
    const double needed = std::max(8.0, min_overlap * std::min(picture, double(capture.size())));
    for (int k = 0; k < count; ++k) {
        // At offset first + k step, capture sample i meets placed sample i - k - ja.
        const int i0 = std::max(0, ja + k), i1 = std::min(capture.size() - 1, jb + k);
        const int n = i1 - i0 + 1;
        if (n < needed) {
            found(k, -2.0);
            continue;
        }
        const int p0 = i0 - k - ja;
        const double* a = capture.values.data() + i0;
        const double* b = placed.data() + p0;
        double sxy = 0;
        for (int i = 0; i < n; ++i)
            sxy += a[i] * b[i];
        const double sx = capture.sums[i1 + 1] - capture.sums[i0];
        const double sxx = capture.squares[i1 + 1] - capture.squares[i0];
        const double sy = sums[p0 + n] - sums[p0];
        const double syy = squares[p0 + n] - squares[p0];
        const double va = sxx - sx * sx / n, vb = syy - sy * sy / n;
        if (va <= 1e-9 * n || vb <= 1e-9 * n) {
            found(k, -2.0);
            continue;
        }
        found(k, (sxy - sx * sy / n) / std::sqrt(va * vb));
    }
}

void keep_best(std::vector<Candidate>& best, const Candidate& candidate, size_t keep) {
    for (Candidate& held : best) {
        const bool near =
            std::fabs(std::log(held.scale / candidate.scale)) < 0.04 &&
            std::fabs(held.offset - candidate.offset) < 0.04 * candidate.scale * 100 + 4;
        if (near) {
            if (candidate.score > held.score)
                held = candidate;
            std::sort(best.begin(), best.end(),
                      [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
            return;
        }
    }
    best.push_back(candidate);
    std::sort(best.begin(), best.end(),
              [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    if (best.size() > keep)
        best.pop_back();
}

// Every scale from a fifth to four times the one that fits the picture to the capture, in
// steps of 2 %, and every offset that leaves most of the shorter one overlapping, on profiles
// of about 200 samples.
std::vector<Candidate> coarse_search(const std::vector<double>& capture,
                                     const std::vector<double>& reference) {
    const Samples samples(capture, std::max(1, static_cast<int>(capture.size() / 200)));
    const ProfileMeans ref(reference);
    const double fit = double(capture.size()) / reference.size();
    std::vector<Candidate> best;
    for (double scale = fit * 0.2; scale <= fit * 4.0; scale *= 1.02) {
        const double picture = reference.size() * scale;
        const int from = -static_cast<int>(picture / samples.step) - 1;
        const int count = static_cast<int>((picture + capture.size()) / samples.step) + 2;
        scan_offsets(samples, ref, scale, double(from) * samples.step, count, 0.6,
                     [&](int k, double score) {
                         if (score > -2)
                             keep_best(best, {scale, double(from + k) * samples.step, score}, 4);
                     });
    }
    return best;
}

// Around a coarse candidate: scales within 3 % in steps of 0.1 %, offsets within a few coarse
// steps, on profiles of at most about 1000 samples.
Candidate fine_search(const std::vector<double>& capture, const std::vector<double>& reference,
                      const Candidate& around) {
    const int coarse_step = std::max(1, static_cast<int>(capture.size() / 200));
    const Samples samples(capture, std::max(1, static_cast<int>(capture.size() / 1000)));
    const ProfileMeans ref(reference);
    Candidate best = around;
    best.score = -2;
    const int count = 4 * coarse_step / samples.step + 1;
    for (int r = -30; r <= 30; ++r) {
        const double scale = around.scale * (1 + 0.001 * r);
        // The picture's centre stays put as the scale changes.
        const double centre = around.offset + around.scale * reference.size() / 2;
        const double first = centre - scale * reference.size() / 2 - 2.0 * coarse_step;
        scan_offsets(samples, ref, scale, first, count, 0.6, [&](int k, double score) {
            if (score > best.score)
                best = {scale, first + double(k) * samples.step, score};
        });
    }
    return best;
}

// ---- match ----

// The correlation of the capture with the reference over about the given number of mode
// pixels spread evenly over the part of the picture that the capture shows, the clock left
// out; placed straight (an AxisMap) or as the grid lines found bend it (a Bend).
template <typename Map>
double match(const Plane& capture, const Reference& reference, const Map& mx, const Map& my,
             int samples) {
    const int step = std::max(
        1, static_cast<int>(std::sqrt(reference.width * double(reference.height) / samples)));
    Correlation correlation;
    for (int y = step / 2; y < reference.height; y += step) {
        const double cy = my.to_capture(y + 0.5) - 0.5;
        if (cy < 0 || cy > capture.height - 1)
            continue;
        for (int x = step / 2; x < reference.width; x += step) {
            if (x >= reference.clock.left && x <= reference.clock.right &&
                y >= reference.clock.top && y <= reference.clock.bottom)
                continue;
            const double cx = mx.to_capture(x + 0.5) - 0.5;
            if (cx < 0 || cx > capture.width - 1)
                continue;
            const int x0 =
                std::min(static_cast<int>(cx), capture.width - 2 < 0 ? 0 : capture.width - 2);
            const int y0 =
                std::min(static_cast<int>(cy), capture.height - 2 < 0 ? 0 : capture.height - 2);
            const int x1 = std::min(x0 + 1, capture.width - 1);
            const int y1 = std::min(y0 + 1, capture.height - 1);
            const double fx = cx - x0, fy = cy - y0;
            const double value =
                (1 - fy) * ((1 - fx) * capture.at(x0, y0) + fx * capture.at(x1, y0)) +
                fy * ((1 - fx) * capture.at(x0, y1) + fx * capture.at(x1, y1));
            correlation.add(value, reference.light(x, y));
        }
    }
    return correlation.value();
}

// ---- grid lines ----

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

struct Line {
    int along;    // the line's column (vertical lines) or row
    int from, to; // the stretch across the other axis where it stands alone, inclusive
    float line;   // the line's luminance and its surroundings'
    float ground;
};

// The stretches where a grid line is one colour between plain surroundings of another, each
// shortened by margin_along at both ends.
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
    const PixelBox& clock = reference.clock;
    const auto near_clock = [&](int b) {
        const int x = axis == Axis::x ? at : b, y = axis == Axis::x ? b : at;
        return x >= clock.left - margin && x <= clock.right + margin &&
               y >= clock.top - margin_along && y <= clock.bottom + margin_along;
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
    std::vector<double> sums(last - first + 1, 0.0);
    double contrast = 0;
    int rows = 0;
    for (const Line& part : parts) {
        const int from = std::max(0, static_cast<int>(std::ceil(along.to_capture(part.from))));
        const int to = std::min(extent_along - 1,
                                static_cast<int>(std::floor(along.to_capture(part.to + 1))) - 1);
        if (to < from)
            continue;
        contrast = part.line - part.ground;
        for (int b = from; b <= to; ++b) {
            for (int a = first; a <= last; ++a)
                sums[a - first] += axis == Axis::x ? capture.at(a, b) : capture.at(b, a);
        }
        rows += to - from + 1;
    }
    if (rows == 0 || std::fabs(contrast) < 16)
        return std::nullopt;
    // The ground is what the outer fifth at both ends shows.
    const int n = static_cast<int>(sums.size());
    const int edge = std::max(1, n / 5);
    double ground = 0;
    for (int k = 0; k < edge; ++k)
        ground += sums[k] + sums[n - 1 - k];
    ground /= 2 * edge;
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

// The straight fit of the measured centres against the lines' mode coordinates; lines that
// lie far off it are left out and the fit taken again. Far off means beyond a pixel (or a
// quarter of a mode pixel) and beyond four times the median line's distance: a chain that
// bends the picture moves every line a little, and those lines are what the linearity is
// measured from; a line taken for another is off on its own.
std::optional<AxisMap> fit_lines(std::vector<LinePosition>& lines) {
    for (int round = 0; round < 2; ++round) {
        double n = 0, sm = 0, sc = 0, smm = 0, smc = 0;
        for (const LinePosition& line : lines) {
            const double m = line.mode_pixel + 0.5;
            n += 1;
            sm += m;
            sc += line.measured;
            smm += m * m;
            smc += m * line.measured;
        }
        const double det = n * smm - sm * sm;
        if (n < 3 || det <= 0)
            return std::nullopt;
        AxisMap map;
        map.scale = (n * smc - sm * sc) / det;
        map.offset = (sc - map.scale * sm) / n;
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

// The bend that the lines show, where they show one: some line more than a mode pixel off
// the straight fit. Otherwise the straight fit, which the lines' own small scatter (a
// nearest-neighbour scaler moves each by up to half a pixel) does not disturb.
Bend bend_of(const AxisMap& straight, const std::vector<LinePosition>& lines) {
    for (const LinePosition& line : lines)
        if (std::fabs(line.measured - line.fitted) > straight.scale)
            return Bend(straight, lines);
    return Bend(straight, {});
}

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

} // namespace

std::optional<Placement> locate(const Plane& capture, const Reference& reference,
                                std::string& reason) {
    if (capture.width < 16 || capture.height < 16) {
        reason = "the picture is too small to hold a card";
        return std::nullopt;
    }
    const auto [lowest, highest] =
        std::minmax_element(capture.values.begin(), capture.values.end());
    if (*highest - *lowest < 16) {
        reason = "the picture is blank";
        return std::nullopt;
    }
    const float* ref = reference.luminance.data();
    const float* cap = capture.values.data();
    std::vector<Candidate> xs = coarse_search(
        profile(cap, capture.width, capture.height, Axis::x, 0, capture.height - 1),
        profile(ref, reference.width, reference.height, Axis::x, 0, reference.height - 1));
    std::vector<Candidate> ys = coarse_search(
        profile(cap, capture.width, capture.height, Axis::y, 0, capture.width - 1),
        profile(ref, reference.width, reference.height, Axis::y, 0, reference.width - 1));
    if (xs.empty() || ys.empty()) {
        reason = "nothing in the picture resembles the card";
        return std::nullopt;
    }

    // The pair of candidates that places the whole card best.
    Placement best;
    best.match = -2;
    for (const Candidate& cx : xs) {
        for (const Candidate& cy : ys) {
            const AxisMap mx{cx.offset, cx.scale}, my{cy.offset, cy.scale};
            const double score = match(capture, reference, mx, my, 8000);
            if (score > best.match) {
                best.x = mx;
                best.y = my;
                best.match = score;
            }
        }
    }

    // The profiles again over only what both pictures show, then a finer search.
    for (int round = 0; round < 2; ++round) {
        const auto shown = [](const AxisMap& map, int mode_extent, int capture_extent,
                              int& mode_first, int& mode_last, int& cap_first, int& cap_last) {
            mode_first =
                std::clamp(static_cast<int>(std::ceil(map.to_mode(0))), 0, mode_extent - 1);
            mode_last = std::clamp(static_cast<int>(std::floor(map.to_mode(capture_extent))) - 1, 0,
                                   mode_extent - 1);
            cap_first = std::clamp(static_cast<int>(std::ceil(map.to_capture(mode_first))), 0,
                                   capture_extent - 1);
            cap_last = std::clamp(static_cast<int>(std::floor(map.to_capture(mode_last + 1))) - 1,
                                  0, capture_extent - 1);
        };
        int mx0, mx1, cx0, cx1, my0, my1, cy0, cy1;
        shown(best.x, reference.width, capture.width, mx0, mx1, cx0, cx1);
        shown(best.y, reference.height, capture.height, my0, my1, cy0, cy1);
        const Candidate fx =
            fine_search(profile(cap, capture.width, capture.height, Axis::x, cy0, cy1),
                        profile(ref, reference.width, reference.height, Axis::x, my0, my1),
                        {best.x.scale, best.x.offset, 0});
        const Candidate fy =
            fine_search(profile(cap, capture.width, capture.height, Axis::y, cx0, cx1),
                        profile(ref, reference.width, reference.height, Axis::y, mx0, mx1),
                        {best.y.scale, best.y.offset, 0});
        if (fx.score > -2)
            best.x = {fx.offset, fx.scale};
        if (fy.score > -2)
            best.y = {fy.offset, fy.scale};
    }

    // The grid lines' centres, twice: the second time from the placement the first gave, and
    // along each line where the other axis's lines put it.
    for (int round = 0; round < 2; ++round) {
        std::vector<LinePosition> lines_x, lines_y;
        const Bend bent_x = bend_of(best.x, best.lines_x), bent_y = bend_of(best.y, best.lines_y);
        const std::optional<AxisMap> fx =
            fit_axis(capture, reference, Axis::x, best.x, bent_x, bent_y, lines_x);
        const std::optional<AxisMap> fy =
            fit_axis(capture, reference, Axis::y, best.y, bent_y, bent_x, lines_y);
        // A second look that sees fewer lines than the first looked in the wrong places.
        if (!fx || !fy ||
            (round > 0 &&
             (lines_x.size() < best.lines_x.size() || lines_y.size() < best.lines_y.size())))
            break;
        best.x = *fx;
        best.y = *fy;
        best.lines_x = std::move(lines_x);
        best.lines_y = std::move(lines_y);
    }
    best.match =
        match(capture, reference, Bend(best.x, best.lines_x), Bend(best.y, best.lines_y), 40000);
    if (best.lines_x.size() < 3 || best.lines_y.size() < 3) {
        reason = "the card's grid lines are not to be seen";
        return std::nullopt;
    }
    if (best.match < 0.6) {
        reason = "the picture does not match the card of " + reference.mode_name +
                 " (correlation " + std::to_string(best.match).substr(0, 4) + ")";
        return std::nullopt;
    }
    return best;
}

} // namespace measure
