// Sections:
//   profiles     the mean luminance of each column or row, of the capture and the reference
//   search       scale and offset along one axis from the profiles, coarse then fine
//   match        how well the placed reference agrees with the whole capture
//   steps        coarse placement, refinement and the grid fit (grid_lines.h), in turn, and
//                the frame of a picture that is not upright (frame_fit.h)
#include "platform/measure/locate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/measure/frame_fit.h"
#include "platform/measure/geometry.h"
#include "platform/measure/grid_lines.h"
#include "platform/measure/straighten.h"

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

// The capture's and the reference's profiles along one axis, each over the rows (or columns)
// from first to last.
std::vector<double> capture_profile(const Plane& capture, Axis axis, int first, int last) {
    return profile(capture.values.data(), capture.width, capture.height, axis, first, last);
}

std::vector<double> reference_profile(const Reference& reference, Axis axis, int first, int last) {
    return profile(reference.luminance.data(), reference.width, reference.height, axis, first,
                   last);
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

// The normalised cross-correlation of n pairs of values (a, b) from their sums: of a, of b, of
// their squares and of their products. -2 where either run is flat.
double correlation(double n, double sa, double sb, double saa, double sbb, double sab) {
    const double va = saa - sa * sa / n;
    const double vb = sbb - sb * sb / n;
    if (va <= 1e-9 * n || vb <= 1e-9 * n)
        return -2;
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

// The sums of two equally long runs of values, gathered pair by pair.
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
    double value() const { return count < 2 ? -2 : correlation(count, sx, sy, sxx, syy, sxy); }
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
        found(k, correlation(n, sx, sy, sxx, syy, sxy));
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
// steps, on profiles of at most about 500 samples.
Candidate fine_search(const std::vector<double>& capture, const std::vector<double>& reference,
                      const Candidate& around) {
    const int coarse_step = std::max(1, static_cast<int>(capture.size() / 200));
    const Samples samples(capture, std::max(1, static_cast<int>(capture.size() / 500)));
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

// ---- steps ----

// Coarse placement: the few best scales and offsets along each axis from the whole pictures'
// profiles, and of those the pair that places the whole card best. nullopt when an axis has
// none.
std::optional<Placement> coarse_placement(const Plane& capture, const Reference& reference) {
    const std::vector<Candidate> xs =
        coarse_search(capture_profile(capture, Axis::x, 0, capture.height - 1),
                      reference_profile(reference, Axis::x, 0, reference.height - 1));
    const std::vector<Candidate> ys =
        coarse_search(capture_profile(capture, Axis::y, 0, capture.width - 1),
                      reference_profile(reference, Axis::y, 0, reference.width - 1));
    if (xs.empty() || ys.empty())
        return std::nullopt;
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
    return best;
}

// The part of one axis that both pictures show under a placement: the whole mode pixels from
// mode_first to mode_last, and the capture pixels that lie wholly on them.
struct Shown {
    int mode_first, mode_last;
    int capture_first, capture_last;
};

Shown shown_part(const AxisMap& map, int mode_extent, int capture_extent) {
    Shown shown;
    shown.mode_first = std::clamp(static_cast<int>(std::ceil(map.to_mode(0))), 0, mode_extent - 1);
    shown.mode_last = std::clamp(static_cast<int>(std::floor(map.to_mode(capture_extent))) - 1, 0,
                                 mode_extent - 1);
    shown.capture_first = std::clamp(static_cast<int>(std::ceil(map.to_capture(shown.mode_first))),
                                     0, capture_extent - 1);
    shown.capture_last =
        std::clamp(static_cast<int>(std::floor(map.to_capture(shown.mode_last + 1))) - 1, 0,
                   capture_extent - 1);
    return shown;
}

// Refinement: the profiles again over only what both pictures show, then a finer search
// around the placement; twice, the second time over what the first found shown.
void refine(const Plane& capture, const Reference& reference, Placement& placement) {
    for (int round = 0; round < 2; ++round) {
        const Shown x = shown_part(placement.x, reference.width, capture.width);
        const Shown y = shown_part(placement.y, reference.height, capture.height);
        const Candidate fx =
            fine_search(capture_profile(capture, Axis::x, y.capture_first, y.capture_last),
                        reference_profile(reference, Axis::x, y.mode_first, y.mode_last),
                        {placement.x.scale, placement.x.offset, 0});
        const Candidate fy =
            fine_search(capture_profile(capture, Axis::y, x.capture_first, x.capture_last),
                        reference_profile(reference, Axis::y, x.mode_first, x.mode_last),
                        {placement.y.scale, placement.y.offset, 0});
        if (fx.score > -2)
            placement.x = {fx.offset, fx.scale};
        if (fy.score > -2)
            placement.y = {fy.offset, fy.scale};
    }
}

// Grid fit: the grid lines' centres, twice: the second time from the placement the first
// gave, and along each line where the other axis's lines put it. A second look that sees
// fewer lines than the first looked in the wrong places and is dropped.
void fit_grid(const Plane& capture, const Reference& reference, Placement& placement) {
    for (int round = 0; round < 2; ++round) {
        std::vector<LinePosition> lines_x, lines_y;
        const Bend bent_x = bend_of(placement.x, placement.lines_x);
        const Bend bent_y = bend_of(placement.y, placement.lines_y);
        const std::optional<AxisMap> fx =
            fit_axis(capture, reference, Axis::x, placement.x, bent_x, bent_y, lines_x);
        const std::optional<AxisMap> fy =
            fit_axis(capture, reference, Axis::y, placement.y, bent_y, bent_x, lines_y);
        if (!fx || !fy ||
            (round > 0 && (lines_x.size() < placement.lines_x.size() ||
                           lines_y.size() < placement.lines_y.size())))
            break;
        placement.x = *fx;
        placement.y = *fy;
        placement.lines_x = std::move(lines_x);
        placement.lines_y = std::move(lines_y);
    }
}

// The tilt below which the profiles see the card as well as upright: a tenth of a grid
// line's spacing over the screen's height.
constexpr double smallest_turn_degrees = 0.25;

// The correlation of the capture with the reference placed by a frame, over some 8000 mode
// pixels (the clock left out).
double frame_match(const Plane& capture, const Reference& reference, const Frame& frame) {
    const int step =
        std::max(1, static_cast<int>(std::sqrt(reference.width * double(reference.height) / 8000)));
    Correlation correlation;
    for (int y = step / 2; y < reference.height; y += step)
        for (int x = step / 2; x < reference.width; x += step) {
            if (x >= reference.clock.left && x <= reference.clock.right &&
                y >= reference.clock.top && y <= reference.clock.bottom)
                continue;
            const Point p = frame.at(x + 0.5, y + 0.5);
            const double value = sample(capture, p.x, p.y);
            if (!std::isnan(value))
                correlation.add(value, reference.light(x, y));
        }
    return correlation.value();
}

// The screen's corners from the profiles of its halves: the columns' profile over the rows of
// the screen's upper half, and over its lower half, gives the scale and shift across at a
// quarter of its height from the top and from the bottom, and the rows' profiles over its left
// and right halves likewise down; carried out to the edges they place the corners of a
// keystoned picture, whose lines at the sides an upright placement misses. In the view's
// coordinates; nullopt where a half is not seen.
std::optional<std::array<Point, 4>> corners_of_halves(const Plane& view, const Reference& reference,
                                                      const Placement& placement) {
    const Shown x = shown_part(placement.x, reference.width, view.width);
    const Shown y = shown_part(placement.y, reference.height, view.height);
    AxisMap maps[4]; // across over the upper and the lower half, down over the left and right
    for (int half = 0; half < 4; ++half) {
        const bool across = half < 2;
        const Shown& other = across ? y : x;
        const AxisMap& other_map = across ? placement.y : placement.x;
        const int extent = across ? reference.height : reference.width;
        const int mode_first = std::max(other.mode_first, half % 2 == 0 ? 0 : extent / 2);
        const int mode_last =
            std::min(other.mode_last, half % 2 == 0 ? extent / 2 - 1 : extent - 1);
        if (mode_last - mode_first < extent / 8)
            return std::nullopt;
        const int capture_first = std::max(
            other.capture_first, static_cast<int>(std::ceil(other_map.to_capture(mode_first))));
        const int capture_last =
            std::min(other.capture_last,
                     static_cast<int>(std::floor(other_map.to_capture(mode_last + 1))) - 1);
        const AxisMap& map = across ? placement.x : placement.y;
        const Candidate found = fine_search(
            capture_profile(view, across ? Axis::x : Axis::y, capture_first, capture_last),
            reference_profile(reference, across ? Axis::x : Axis::y, mode_first, mode_last),
            {map.scale, map.offset, 0});
        if (found.score <= -2)
            return std::nullopt;
        maps[half] = {found.offset, found.scale};
    }
    // Each half's map holds at the middle of its half, a quarter of the screen from its edge.
    const auto edge = [](const AxisMap& near, const AxisMap& far, double mode) {
        return near.to_capture(mode) + (near.to_capture(mode) - far.to_capture(mode)) / 2;
    };
    const double w = reference.width, h = reference.height;
    return std::array<Point, 4>{Point{edge(maps[0], maps[1], 0), edge(maps[2], maps[3], 0)},
                                Point{edge(maps[0], maps[1], w), edge(maps[3], maps[2], 0)},
                                Point{edge(maps[1], maps[0], 0), edge(maps[2], maps[3], h)},
                                Point{edge(maps[1], maps[0], w), edge(maps[3], maps[2], h)}};
}

// The frame the measurement of the grid starts from: the placement found, turned by the tilt,
// or where the halves' profiles put the corners when that differs by more than a pixel.
Frame first_frame(const Plane& capture, const Plane& view, const Reference& reference,
                  const Placement& placement, double tilt_degrees, Point middle) {
    const Frame upright = Frame::of_axes(placement.x, placement.y, reference.width,
                                         reference.height, tilt_degrees, middle);
    const std::optional<std::array<Point, 4>> corners =
        corners_of_halves(view, reference, placement);
    if (!corners)
        return upright;
    // From the view, which is the capture turned back by the tilt, into the capture.
    const double c = std::cos(tilt_degrees * std::numbers::pi / 180);
    const double s = std::sin(tilt_degrees * std::numbers::pi / 180);
    Point placed[4];
    double largest = 0;
    const double u[4] = {0, double(reference.width), 0, double(reference.width)};
    const double v[4] = {0, 0, double(reference.height), double(reference.height)};
    for (int k = 0; k < 4; ++k) {
        const double dx = (*corners)[k].x - middle.x, dy = (*corners)[k].y - middle.y;
        placed[k] = {middle.x + c * dx + s * dy, middle.y - s * dx + c * dy};
        const Point straight = upright.at(u[k], v[k]);
        largest = std::max(largest, std::hypot(placed[k].x - straight.x, placed[k].y - straight.y));
    }
    if (largest <= 1)
        return upright;
    // The halves' profiles weigh what each half holds, and a capture scaled unevenly across
    // misleads them: the corners are kept only where they place the whole card better.
    const Frame keystoned = Frame::through_corners(placed, reference.width, reference.height);
    return frame_match(capture, reference, keystoned) > frame_match(capture, reference, upright)
               ? keystoned
               : upright;
}

// Whether the grid's lines are whole pixels of the card copied (a nearest-neighbour scaler's):
// such a capture comes from a digital chain, which turns, keystones and bows nothing, and its
// lines' scatter of a pixel would only bend the frame.
bool copied_pixels(const Placement& placement) {
    size_t lines = 0, sharp = 0;
    for (const auto* found : {&placement.lines_x, &placement.lines_y})
        for (const LinePosition& line : *found) {
            ++lines;
            sharp += line.sharp;
        }
    return lines >= 6 && sharp * 5 >= lines * 4;
}

// How far the screen's frame takes a point of the screen that the capture shows from where
// an upright placement puts it. Within a tenth of a capture pixel the capture is measured as
// it is, which keeps the pixels that a nearest-neighbour scaler copied.
double largest_bend(const Frame& frame, const AxisMap& x, const AxisMap& y, int capture_width,
                    int capture_height) {
    double largest = 0;
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j) {
            const double u = frame.width() * i / 16.0, v = frame.height() * j / 16.0;
            const Point p = frame.at(u, v);
            if (p.x < 0 || p.y < 0 || p.x > capture_width || p.y > capture_height)
                continue;
            largest = std::max(
                {largest, std::fabs(p.x - x.to_capture(u)), std::fabs(p.y - y.to_capture(v))});
        }
    return largest;
}

// The upright axis maps that a frame's screen has, with the capture's middle kept where it is:
// the picture's extent along its own axes (geometry.h).
std::pair<AxisMap, AxisMap> upright_maps(const Frame& frame, int capture_width,
                                         int capture_height) {
    const Area area{0, 0, double(capture_width), double(capture_height)};
    const Geometry g =
        geometry_of([&](double u, double v) { return frame.at(u, v); }, frame.width(),
                    frame.height(), area, {capture_width / 2.0, capture_height / 2.0});
    return {AxisMap{g.left, (g.right - g.left) / frame.width()},
            AxisMap{g.top, (g.bottom - g.top) / frame.height()}};
}

// Whether the border was seen at each edge where the frame put it: looked for where the
// edge's middle lies inside the capture with room outside it for the border's window, and
// where the border is at least a capture pixel wide.
void borders_of(const FrameFit& fit, const Plane& capture, Placement& placement) {
    const Frame& frame = *placement.frame;
    const double w = frame.width(), h = frame.height();
    const Point middles[4] = {frame.screen_at(0, h / 2), frame.screen_at(w / 2, 0),
                              frame.screen_at(w, h / 2), frame.screen_at(w / 2, h)};
    const Point across = frame.at(w / 2 + 1, h / 2), down = frame.at(w / 2, h / 2 + 1);
    const Point centre = frame.at(w / 2, h / 2);
    const double scale_x = std::hypot(across.x - centre.x, across.y - centre.y);
    const double scale_y = std::hypot(down.x - centre.x, down.y - centre.y);
    const bool seen[4] = {fit.border_seen_x[0], fit.border_seen_y[0], fit.border_seen_x[1],
                          fit.border_seen_y[1]};
    for (int edge = 0; edge < 4; ++edge) {
        const double room = 3 * std::max(scale_x, scale_y) + 4;
        const Point p = middles[edge];
        const bool in_view = p.x >= room && p.y >= room && p.x <= capture.width - room &&
                             p.y <= capture.height - room;
        placement.borders[edge] = seen[edge] ? Placement::Border::seen
                                  : in_view && scale_x >= 1 && scale_y >= 1
                                      ? Placement::Border::missing
                                      : Placement::Border::not_looked_for;
    }
}

// The capture straightened by the placement's frame, and the grid found again there.
void straighten_by(const Capture& capture, const Reference& reference, Located& located) {
    Placement& placement = located.placement;
    const auto [x, y] = upright_maps(*placement.frame, capture.width, capture.height);
    const Straightening straightening =
        straightening_of(*placement.frame, x, y, capture.width, capture.height);
    located.colours = straightened(capture, straightening);
    located.plane = luminance_of(located.colours);
    placement.straightening = straightening;
    placement.x = x;
    placement.y = y;
    placement.lines_x.clear();
    placement.lines_y.clear();
    fit_grid(located.plane, reference, placement);
}

} // namespace

void refine_axes(const Plane& capture, const Reference& reference, AxisMap& x, AxisMap& y) {
    Placement placement;
    placement.x = x;
    placement.y = y;
    refine(capture, reference, placement);
    x = placement.x;
    y = placement.y;
}

Located located_in_frame(const Capture& capture, const Reference& reference, const Frame& frame) {
    Located located;
    located.placement.frame = frame;
    straighten_by(capture, reference, located);
    return located;
}

namespace {

// A turned capture's profiles are read from a copy reduced to some 1024 pixels along its
// longer side and turned back, not from a turned copy of the whole: the profiles' searches
// sample a few hundred points along each axis, and a whole copy would double the capture's
// memory.
struct TurnedView {
    int factor;
    Plane small; // the capture reduced
    Plane plane; // and turned back
    TurnedView(const Plane& capture, double tilt_degrees)
        : factor(std::max(1, std::max(capture.width, capture.height) / 1024)),
          small(reduced(capture, factor)),
          plane(straightened(small, turned_back(tilt_degrees, small.width, small.height))) {}
    AxisMap to_view(const AxisMap& map) const { return {map.offset / factor, map.scale / factor}; }
    AxisMap from_view(const AxisMap& map) const {
        return {map.offset * factor, map.scale * factor};
    }
};

} // namespace

bool could_hold_a_card(const Plane& capture, std::string& reason) {
    if (capture.width < 16 || capture.height < 16) {
        reason = "the picture is too small to hold a card";
        return false;
    }
    const auto [lowest, highest] =
        std::minmax_element(capture.values.begin(), capture.values.end());
    if (*highest - *lowest < 16) {
        reason = "the picture is blank";
        return false;
    }
    return true;
}

std::optional<Start> coarse_start(const Plane& capture, const Reference& reference,
                                  std::string& reason) {
    Start start;
    start.tilt_degrees = tilt_degrees(capture);
    if (std::fabs(start.tilt_degrees) < smallest_turn_degrees)
        start.tilt_degrees = 0;
    std::optional<TurnedView> turned;
    if (start.tilt_degrees != 0)
        turned.emplace(capture, start.tilt_degrees);
    const std::optional<Placement> placement =
        coarse_placement(turned ? turned->plane : capture, reference);
    if (!placement) {
        reason = "nothing in the picture resembles the card";
        return std::nullopt;
    }
    start.x = turned ? turned->from_view(placement->x) : placement->x;
    start.y = turned ? turned->from_view(placement->y) : placement->y;
    return start;
}

namespace {

// The placement of a turned capture whose grid's pieces are not seen: the tilt alone, with
// the grid found in the capture turned back by it.
void turned_only(const Plane& luminance, const Reference& reference, double tilt_degrees,
                 Located& located) {
    const Straightening turn = turned_back(tilt_degrees, luminance.width, luminance.height);
    located.plane = straightened(luminance, turn);
    fit_grid(located.plane, reference, located.placement);
    located.placement.straightening = turn;
}

} // namespace

std::optional<Located> locate(const Capture& capture, const Plane& luminance,
                              const Reference& reference, std::string& reason, const Start* start) {
    if (!could_hold_a_card(luminance, reason))
        return std::nullopt;
    std::optional<Start> own;
    if (start == nullptr) {
        own = coarse_start(luminance, reference, reason);
        if (!own)
            return std::nullopt;
        start = &*own;
    }
    const Point middle{luminance.width / 2.0, luminance.height / 2.0};

    // The card upright: in the capture itself, or (turned) in a reduced copy turned back by
    // its tilt.
    Located located;
    Placement& placement = located.placement;
    placement.x = start->x;
    placement.y = start->y;
    std::optional<TurnedView> turned;
    Frame first;
    if (start->tilt_degrees == 0) {
        refine(luminance, reference, placement);
        fit_grid(luminance, reference, placement);
        first = first_frame(luminance, luminance, reference, placement, 0, middle);
    } else {
        turned.emplace(luminance, start->tilt_degrees);
        Placement small;
        small.x = turned->to_view(placement.x);
        small.y = turned->to_view(placement.y);
        refine(turned->plane, reference, small);
        placement.x = turned->from_view(small.x);
        placement.y = turned->from_view(small.y);
        first = first_frame(turned->small, turned->plane, reference, small, start->tilt_degrees,
                            {turned->plane.width / 2.0, turned->plane.height / 2.0});
        // From the reduced copy's pixels to the capture's: the homography's numerators.
        for (int k = 0; k < 6; ++k)
            first.term(k) *= turned->factor;
    }
    const Plane* view = &luminance;

    // The frame, measured in the capture itself; where it bends the screen by more than a tenth
    // of a pixel (a turned capture always), the capture straightened by it, and the grid found
    // again there.
    if (const std::optional<FrameFit> fit =
            fit_frame(luminance, reference, first, !copied_pixels(placement))) {
        placement.frame = fit->frame;
        const auto [x, y] = upright_maps(fit->frame, luminance.width, luminance.height);
        const bool upright =
            !turned && largest_bend(fit->frame, x, y, luminance.width, luminance.height) <= 0.1;
        // A chain that bows a picture also moves its lines along each axis, closer together
        // towards the edges: the border lies where that trend takes it, beyond the outermost
        // lines, unless it is seen. An upright picture's border is where the straight fit puts
        // it, which the lines' own scatter does not move.
        placement.frame->scan_x = scan_of(*fit, reference, Axis::x, upright);
        placement.frame->scan_y = scan_of(*fit, reference, Axis::y, upright);
        borders_of(*fit, luminance, placement);
        if (!upright) {
            // A frame fitted to what only looks like the grid's lines (noise) is not worth a
            // straightened copy of the whole capture.
            if (frame_match(luminance, reference, fit->frame) < 0.5) {
                reason = "the card's grid lines are not to be seen";
                return std::nullopt;
            }
            straighten_by(capture, reference, located);
            view = &located.plane;
        }
    } else if (turned) {
        // Turned back by the tilt alone, looked at in the reduced copy first: a whole turned
        // copy is made only for a card that is there.
        Placement small;
        small.x = turned->to_view(placement.x);
        small.y = turned->to_view(placement.y);
        fit_grid(turned->plane, reference, small);
        const double seen = match(turned->plane, reference, Bend(small.x, small.lines_x),
                                  Bend(small.y, small.lines_y), 40000);
        if (small.lines_x.size() < 3 || small.lines_y.size() < 3 || seen < 0.6) {
            reason = "the card's grid lines are not to be seen";
            return std::nullopt;
        }
        turned_only(luminance, reference, start->tilt_degrees, located);
        view = &located.plane;
    }
    placement.match = match(*view, reference, Bend(placement.x, placement.lines_x),
                            Bend(placement.y, placement.lines_y), 40000);
    if (placement.lines_x.size() < 3 || placement.lines_y.size() < 3) {
        reason = "the card's grid lines are not to be seen";
        return std::nullopt;
    }
    if (placement.match < 0.6) {
        reason = "the picture does not match the card of " + reference.mode_name +
                 " (correlation " + std::to_string(placement.match).substr(0, 4) + ")";
        return std::nullopt;
    }
    // Turned back by the tilt alone: the colours too, now that the card is found.
    if (placement.straightening && located.colours.rgb.empty())
        located.colours = straightened(capture, *placement.straightening);
    return located;
}

} // namespace measure
