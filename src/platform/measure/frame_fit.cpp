// Sections:
//   pieces       the grid lines' plain stretches cut into short pieces
//   one piece    a piece's centre across the line, in a window that follows it
//   the fit      the frame's terms and each line's offset, by Gauss-Newton on the pieces
//   steps        from the middle of the screen outwards, with more terms each step
#include "platform/measure/frame_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace measure {

namespace {

inline double bilinear(const Plane& plane, double x, double y) {
    const double fx = x - 0.5, fy = y - 0.5;
    if (!(fx >= 0 && fy >= 0 && fx <= plane.width - 1 && fy <= plane.height - 1))
        return std::numeric_limits<double>::quiet_NaN();
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, plane.width - 1), y1 = std::min(y0 + 1, plane.height - 1);
    const double ax = fx - x0, ay = fy - y0;
    const float* row0 = plane.values.data() + static_cast<size_t>(y0) * plane.width;
    const float* row1 = plane.values.data() + static_cast<size_t>(y1) * plane.width;
    return (1 - ay) * ((1 - ax) * row0[x0] + ax * row0[x1]) +
           ay * ((1 - ax) * row1[x0] + ax * row1[x1]);
}

Point minus(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}

double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}

// ---- pieces ----

// A piece of a grid line (or of the border) in mode coordinates: from and to along it, both
// included.
struct Piece {
    Axis axis;
    int line;      // as LinePiece::line
    double centre; // the mode coordinate across of the line's middle
    int from, to;
    double contrast;  // the line's luminance less its ground's
    int margin;       // mode pixels of plain ground on each side (on the inner side of a border)
    double width = 1; // mode pixels across (a border's band)
    bool border = false;
};

// Long enough to average the capture's noise, short enough to follow a bowed line.
constexpr int longest_piece = 16;
constexpr int shortest_piece = 3;

std::vector<Piece> pieces_of(const Reference& reference, Axis axis, int margin, int margin_along) {
    std::vector<Piece> pieces;
    const std::vector<int>& lines = axis == Axis::x ? reference.grid_x : reference.grid_y;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (const Line& stretch :
             plain_stretches(reference, axis, lines[i], margin, margin_along)) {
            const int length = stretch.to - stretch.from + 1;
            if (length < shortest_piece)
                continue;
            const int count = (length + longest_piece - 1) / longest_piece;
            for (int k = 0; k < count; ++k) {
                const int from = stretch.from + length * k / count;
                const int to = stretch.from + length * (k + 1) / count - 1;
                pieces.push_back({axis, static_cast<int>(i), lines[i] + 0.5, from, to,
                                  double(stretch.line) - stretch.ground, margin});
            }
        }
    }
    return pieces;
}

// The border along one edge of the screen (high: the right or bottom one): its band of one
// colour at the edge (the border, and a grid line where one lies next to it), brighter than
// the plain ground inside it; outside it lies whatever the capture holds around the screen.
std::vector<Piece> border_pieces(const Reference& reference, Axis axis, bool high, int margin,
                                 int margin_along) {
    const int length = axis == Axis::x ? reference.height : reference.width;
    const int across = axis == Axis::x ? reference.width : reference.height;
    const int line =
        static_cast<int>((axis == Axis::x ? reference.grid_x : reference.grid_y).size()) +
        (high ? 1 : 0);
    const auto at = [&](int a, int b) {
        const int c = high ? across - 1 - a : a;
        return axis == Axis::x ? reference.at(c, b) : reference.at(b, c);
    };
    const auto light = [&](int a, int b) {
        const int c = high ? across - 1 - a : a;
        return axis == Axis::x ? reference.light(c, b) : reference.light(b, c);
    };
    // Whether the ground inside the border at b reaches the clock's digits or the adapter's
    // name, which differ from card to card of one picture.
    const auto near_text = [&](int b) {
        for (const PixelBox* box : {&reference.clock, &reference.name}) {
            if (box->empty())
                continue;
            const int low = high ? across - 4 - margin : 0, top = high ? across - 1 : 3 + margin;
            const int a0 = axis == Axis::x ? box->left : box->top;
            const int a1 = axis == Axis::x ? box->right : box->bottom;
            const int b0 = axis == Axis::x ? box->top : box->left;
            const int b1 = axis == Axis::x ? box->bottom : box->right;
            if (a1 >= low && a0 <= top && b >= b0 - margin_along && b <= b1 + margin_along)
                return true;
        }
        return false;
    };
    // The band's width at b and its kind, or -1 where the ground inside is not plain.
    const auto kind = [&](int b, int& width) -> int {
        if (b >= length || near_text(b))
            return -1;
        width = 1;
        while (width < 3 && at(width, b) == at(0, b))
            ++width;
        const int ground = at(width, b);
        if (ground == at(0, b) || width + margin >= across || light(0, b) < light(width, b) + 16)
            return -1;
        for (int j = width; j < width + margin; ++j)
            if (at(j, b) != ground)
                return -1;
        return (at(0, b) * 256 + ground) * 4 + width;
    };
    std::vector<Piece> pieces;
    int start = 0, width = 1, start_width = 1;
    int current = kind(0, start_width);
    for (int b = 1; b <= length; ++b) {
        const int here = kind(b, width);
        if (here == current)
            continue;
        const int from = start + margin_along, to = b - 1 - margin_along;
        if (current >= 0 && to - from + 1 >= shortest_piece) {
            const int count = (to - from + longest_piece) / longest_piece;
            for (int k = 0; k < count; ++k) {
                const int piece_from = from + (to - from + 1) * k / count;
                const int piece_to = from + (to - from + 1) * (k + 1) / count - 1;
                const double centre = high ? across - start_width / 2.0 : start_width / 2.0;
                pieces.push_back({axis, line, centre, piece_from, piece_to,
                                  double(light(0, start)) - light(start_width, start), margin,
                                  double(start_width), true});
            }
        }
        start = b;
        current = here;
        start_width = width;
    }
    return pieces;
}

// The number of grid lines with at least one piece.
int lines_with_pieces(const std::vector<Piece>& pieces, Axis axis) {
    std::vector<int> lines;
    for (const Piece& piece : pieces)
        if (piece.axis == axis && !piece.border)
            lines.push_back(piece.line);
    std::sort(lines.begin(), lines.end());
    return static_cast<int>(std::unique(lines.begin(), lines.end()) - lines.begin());
}

// Solves the symmetric positive definite system a x = b (n by n, row-major) in place by
// Cholesky's method; false when it is not positive definite.
bool solve(std::vector<double>& a, std::vector<double>& b, int n) {
    for (int j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (int k = 0; k < j; ++k)
            d -= a[j * n + k] * a[j * n + k];
        if (!(d > 0))
            return false;
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (int k = 0; k < j; ++k)
                s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / d;
        }
    }
    for (int i = 0; i < n; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k)
            s -= a[i * n + k] * b[k];
        b[i] = s / a[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int k = i + 1; k < n; ++k)
            s -= a[k * n + i] * b[k];
        b[i] = s / a[i * n + i];
    }
    return true;
}

// ---- one piece ----

// Where a piece lies in the capture through the frame, moved across by offset mode pixels:
// its middle, the unit normal across it (the way the mode coordinate across grows), the capture
// pixels a mode pixel across it takes, and its sample points along it, about one a capture
// pixel; nullopt where it is shorter than two capture pixels.
struct PiecePlace {
    double middle = 0; // the mode coordinate along of the piece's middle
    Point mid;         // that middle in the capture
    Point normal;
    double scale = 0;
    std::vector<Point> along;

    // The piece's line found measured capture pixels from mid along the normal.
    LinePiece found(const Piece& piece, double measured) const {
        LinePiece line;
        line.axis = piece.axis;
        line.line = piece.line;
        line.centre = piece.centre;
        line.along = middle;
        line.measured = {mid.x + measured * normal.x, mid.y + measured * normal.y};
        line.normal = normal;
        line.weight = static_cast<double>(along.size());
        return line;
    }
};

std::optional<PiecePlace> place_of(const Frame& frame, const Piece& piece, double offset) {
    const bool vertical = piece.axis == Axis::x;
    const double centre = piece.centre + offset;
    const auto point = [&](double along, double across) {
        return vertical ? frame.at(centre + across, along) : frame.at(along, centre + across);
    };
    const double a0 = piece.from, a1 = piece.to + 1.0;
    PiecePlace place;
    place.middle = (a0 + a1) / 2;
    place.mid = point(place.middle, 0);
    Point tangent = minus(point(a1, 0), point(a0, 0));
    const double length = std::hypot(tangent.x, tangent.y);
    if (!(length >= 2))
        return std::nullopt;
    tangent = {tangent.x / length, tangent.y / length};
    const Point across = minus(point(place.middle, 1), place.mid);
    place.scale = std::hypot(across.x, across.y);
    place.normal = {-tangent.y, tangent.x};
    if (dot(place.normal, across) < 0)
        place.normal = {-place.normal.x, -place.normal.y};
    const int count = std::max(2, static_cast<int>(std::lround(length)));
    place.along.resize(count);
    for (int k = 0; k < count; ++k)
        place.along[k] = point(a0 + (a1 - a0) * (k + 0.5) / count, 0);
    return place;
}

// The piece's centre: the capture's pixels across the line summed along it, in a window of
// its margin each way around where the frame puts it, moved onto what it measures until it
// stays; nullopt where the line does not show, or where the window would leave the margin the
// piece was looked for in.
std::optional<LinePiece> measure_border(const Plane& capture, const Frame& frame,
                                        const Piece& piece, double offset);

// Where across a wide window the line lies: the shift, in whole capture pixels, whose window
// shows the line most clearly against plain ground (the line's middle against the window's
// outer fifths, less the spread of those). The frame's first steps place a picture that is
// keystoned or bowed only roughly.
std::optional<int> search_line(const Plane& capture, const std::vector<Point>& along, Point normal,
                               int reach, int search, double sign, double scale) {
    const int wide = reach + search;
    std::vector<double> sums(2 * wide + 1, 0.0);
    for (const Point& c : along)
        for (int j = -wide; j <= wide; ++j) {
            const double value = bilinear(capture, c.x + j * normal.x, c.y + j * normal.y);
            if (std::isnan(value))
                return std::nullopt;
            sums[j + wide] += value;
        }
    const int n = 2 * reach + 1, edge = std::max(1, n / 5);
    const int core = std::max(1, static_cast<int>(std::lround(scale / 2)));
    std::optional<int> best;
    double best_score = 0;
    for (int shift = -search; shift <= search; ++shift) {
        const int first = shift - reach + wide;
        double ground = 0, ground_squares = 0;
        for (int k = 0; k < edge; ++k)
            for (const double v : {sums[first + k], sums[first + n - 1 - k]}) {
                ground += v;
                ground_squares += v * v;
            }
        ground /= 2 * edge;
        const double spread =
            std::sqrt(std::max(0.0, ground_squares / (2 * edge) - ground * ground));
        double line = 0;
        for (int k = -core; k <= core; ++k)
            line += sums[first + reach + k];
        line /= 2 * core + 1;
        const double score = sign * (line - ground) - 2 * spread;
        if (score > best_score) {
            best_score = score;
            best = shift;
        }
    }
    return best;
}

std::optional<LinePiece> measure_piece(const Plane& capture, const Frame& frame, const Piece& piece,
                                       double offset, int search) {
    if (piece.border)
        return measure_border(capture, frame, piece, offset);
    const std::optional<PiecePlace> place = place_of(frame, piece, offset);
    if (!place || std::fabs(piece.contrast) < 16)
        return std::nullopt;
    const Point normal = place->normal;
    const double scale = place->scale;
    const std::vector<Point>& along = place->along;
    const double half = (piece.margin - 0.5) * scale;
    const int reach = static_cast<int>(std::floor(half));
    if (reach < 2)
        return std::nullopt;
    const int count = static_cast<int>(along.size());
    std::vector<double> sums(2 * reach + 1);
    const double sign = piece.contrast > 0 ? 1 : -1;
    double shift = 0;
    if (search > 0) {
        const std::optional<int> found =
            search_line(capture, along, normal, reach, search, sign, scale);
        if (!found)
            return std::nullopt;
        shift = *found;
    }
    for (int round = 0; round < 5; ++round) {
        std::fill(sums.begin(), sums.end(), 0.0);
        for (const Point& c : along) {
            for (int j = -reach; j <= reach; ++j) {
                const double d = shift + j;
                const double value = bilinear(capture, c.x + d * normal.x, c.y + d * normal.y);
                if (std::isnan(value))
                    return std::nullopt;
                sums[j + reach] += value;
            }
        }
        const int n = static_cast<int>(sums.size());
        const double ground = outer_ground(sums);
        double weight = 0, moment = 0;
        for (int k = 0; k < n; ++k) {
            const double w = sign * (sums[k] - ground);
            weight += w;
            moment += w * (shift + k - reach);
        }
        if (weight <= 0.05 * count * std::fabs(piece.contrast) * scale)
            return std::nullopt;
        const double measured = moment / weight;
        if (std::fabs(measured) > half - 1 + search)
            return std::nullopt;
        if (std::fabs(measured - shift) < 0.02 || round == 4)
            return place->found(piece, measured);
        shift = measured;
    }
    return std::nullopt;
}

// The profile across a border: the level low on one side, the band's, the level on the
// other, and where the band's low edge lies across the profile and how wide the blur is,
// fitted to the samples by Gauss-Newton with the band's width known. The border has other
// ground on each side (whatever lies around the screen outside, the card inside), so the
// centroid that a grid line's centre is measured by would lean towards the darker side.
struct EdgeProfile {
    double low = 0, band = 0, high = 0, edge = 0, blur = 1;
    double at(double d, double width) const {
        const auto step = [&](double x) { return 0.5 * std::erfc(-x / (blur * std::sqrt(2.0))); };
        return low + (band - low) * step(d - edge) - (band - high) * step(d - edge - width);
    }
};

bool fit_profile(const std::vector<double>& samples, double first, double width,
                 EdgeProfile& profile) {
    const int n = static_cast<int>(samples.size());
    for (int iteration = 0; iteration < 30; ++iteration) {
        std::vector<double> normal(25, 0.0), gradient(5, 0.0);
        double cost = 0;
        for (int k = 0; k < n; ++k) {
            const double d = first + k;
            const double r = profile.at(d, width) - samples[k];
            cost += r * r;
            double row[5];
            for (int a = 0; a < 5; ++a) {
                EdgeProfile moved = profile;
                double* term[5] = {&moved.low, &moved.band, &moved.high, &moved.edge, &moved.blur};
                *term[a] += 1e-4;
                row[a] = (moved.at(d, width) - profile.at(d, width)) / 1e-4;
            }
            for (int a = 0; a < 5; ++a) {
                gradient[a] += row[a] * r;
                for (int b = 0; b < 5; ++b)
                    normal[a * 5 + b] += row[a] * row[b];
            }
        }
        for (int a = 0; a < 5; ++a)
            normal[a * 5 + a] *= 1.001;
        std::vector<double> step(5);
        for (int a = 0; a < 5; ++a)
            step[a] = -gradient[a];
        if (!solve(normal, step, 5))
            return false;
        profile.low += step[0];
        profile.band += step[1];
        profile.high += step[2];
        profile.edge += std::clamp(step[3], -1.0, 1.0);
        profile.blur = std::clamp(profile.blur + std::clamp(step[4], -0.5, 0.5), 0.2, 8.0);
        if (std::fabs(step[3]) < 1e-4 && std::fabs(step[4]) < 1e-4)
            break;
    }
    return true;
}

std::optional<LinePiece> measure_border(const Plane& capture, const Frame& frame,
                                        const Piece& piece, double offset) {
    const std::optional<PiecePlace> place = place_of(frame, piece, offset);
    if (!place)
        return std::nullopt;
    const bool vertical = piece.axis == Axis::x;
    const Point normal = place->normal;
    const double scale = place->scale;
    // The window: the band, the ground inside it and four mode pixels (at least six capture
    // pixels) outside it.
    const double width = piece.width * scale;
    const bool inside_high = piece.centre < (vertical ? frame.width() : frame.height()) / 2.0;
    const double outside = std::max(6.0, 4 * scale) + width / 2;
    const double inside = (piece.margin - 0.5) * scale + width / 2;
    const int lowest = -static_cast<int>(std::floor(inside_high ? outside : inside));
    const int highest = static_cast<int>(std::floor(inside_high ? inside : outside));
    const double count = static_cast<double>(place->along.size());
    std::vector<double> samples(highest - lowest + 1, 0.0);
    for (const Point& c : place->along) {
        for (int j = lowest; j <= highest; ++j) {
            const double value = bilinear(capture, c.x + j * normal.x, c.y + j * normal.y);
            if (std::isnan(value))
                return std::nullopt;
            samples[j - lowest] += value / count;
        }
    }
    EdgeProfile profile;
    profile.low = samples.front();
    profile.high = samples.back();
    // The fit starts from the brightest part of the window, which is the band's wherever the
    // frame put it.
    const auto brightest = std::max_element(samples.begin(), samples.end());
    profile.band = *brightest;
    profile.edge = lowest + (brightest - samples.begin()) - width / 2;
    profile.blur = std::max(0.5, 0.4 * scale);
    if (!fit_profile(samples, lowest, width, profile))
        return std::nullopt;
    const double measured = profile.edge + width / 2;
    // The band must stand out from both sides, and end up inside the window.
    if (profile.band < std::max(profile.low, profile.high) + 8 ||
        std::fabs(measured) > outside - 2 || profile.blur > 3 * scale + 1)
        return std::nullopt;
    return place->found(piece, measured);
}

// ---- the fit ----

// The frame's terms that a step fits: the homography's turn, scale and shift, its keystone,
// the bow's first shape (psi_0) and the rest.
enum class Terms { affine, keystone, first_bow, all };

bool fitted(Terms terms, int k) {
    if (k < 6)
        return true;
    if (k < Frame::homography_terms)
        return terms != Terms::affine;
    // The radial terms come with the bow's first shape.
    if (k >= Frame::homography_terms + 2 * Frame::bow_terms)
        return terms == Terms::first_bow || terms == Terms::all;
    const int bow = (k - Frame::homography_terms) % Frame::bow_terms;
    if (bow < 4)
        return terms == Terms::first_bow || terms == Terms::all;
    return terms == Terms::all;
}

// The mode coordinates a piece's line passes through at its middle, with the line's offset.
Point mode_point(const LinePiece& piece, const FrameFit& fit) {
    if (piece.axis == Axis::x)
        return {piece.centre + fit.offset_x[piece.line], piece.along};
    return {piece.along, piece.centre + fit.offset_y[piece.line]};
}

double residual(const LinePiece& piece, const Frame& frame, Point mode) {
    return dot(piece.normal, minus(frame.at(mode.x, mode.y), piece.measured));
}

// The pieces' weighted sum of squared distances from the fit.
double cost_of(const std::vector<LinePiece>& pieces, const FrameFit& fit) {
    double sum = 0;
    for (const LinePiece& piece : pieces) {
        const double r = residual(piece, fit.frame, mode_point(piece, fit));
        sum += piece.weight * r * r;
    }
    return sum;
}

// Gauss-Newton steps on the terms that the step fits and every line's offset. The offsets
// carry no mean and no slope along their axis: those are the frame's scale and shift.
void fit_terms(const std::vector<LinePiece>& pieces, Terms terms, FrameFit& fit,
               const Reference& reference) {
    std::vector<int> active;
    for (int k = 0; k < Frame::terms; ++k)
        if (fitted(terms, k))
            active.push_back(k);
    const int nx = static_cast<int>(fit.offset_x.size());
    const int ny = static_cast<int>(fit.offset_y.size());
    const int frame_count = static_cast<int>(active.size());
    const int n = frame_count + nx + ny;
    for (int iteration = 0; iteration < 5; ++iteration) {
        std::vector<double> normal(static_cast<size_t>(n) * n, 0.0), gradient(n, 0.0);
        std::vector<double> row(n);
        std::vector<bool> seen(nx + ny, false);
        for (const LinePiece& piece : pieces) {
            const Point mode = mode_point(piece, fit);
            const double r = residual(piece, fit.frame, mode);
            std::fill(row.begin(), row.end(), 0.0);
            for (int a = 0; a < frame_count; ++a) {
                Frame moved = fit.frame;
                const double e = 1e-6 * std::max(1.0, std::fabs(moved.term(active[a])));
                moved.term(active[a]) += e;
                row[a] = (residual(piece, moved, mode) - r) / e;
            }
            const int own = frame_count + (piece.axis == Axis::x ? piece.line : nx + piece.line);
            const Point nudged =
                piece.axis == Axis::x ? Point{mode.x + 1e-4, mode.y} : Point{mode.x, mode.y + 1e-4};
            row[own] = (residual(piece, fit.frame, nudged) - r) / 1e-4;
            seen[own - frame_count] = true;
            for (int i = 0; i < n; ++i) {
                if (row[i] == 0)
                    continue;
                gradient[i] += piece.weight * row[i] * r;
                for (int j = 0; j < n; ++j)
                    normal[static_cast<size_t>(i) * n + j] += piece.weight * row[i] * row[j];
            }
        }
        double largest = 0;
        for (int i = 0; i < n; ++i)
            largest = std::max(largest, normal[static_cast<size_t>(i) * n + i]);
        if (largest <= 0)
            return;
        // No mean and no slope in the offsets of the lines seen; the others stay put.
        const double held = 1e3 * largest;
        const auto hold = [&](int first, int count, const std::vector<int>& places,
                              const std::vector<double>& offsets) {
            double mean = 0, seen_count = 0;
            for (int i = 0; i < count; ++i)
                if (seen[first - frame_count + i]) {
                    mean += places[i];
                    ++seen_count;
                }
            mean = seen_count > 0 ? mean / seen_count : 0;
            for (const bool slope : {false, true}) {
                std::vector<double> c(count, 0.0);
                for (int i = 0; i < count; ++i)
                    if (seen[first - frame_count + i])
                        c[i] = slope ? (places[i] - mean) / 100.0 : 1.0;
                double now = 0;
                for (int i = 0; i < count; ++i)
                    now += c[i] * offsets[i];
                for (int i = 0; i < count; ++i) {
                    gradient[first + i] += held * c[i] * now;
                    for (int j = 0; j < count; ++j)
                        normal[static_cast<size_t>(first + i) * n + first + j] +=
                            held * c[i] * c[j];
                }
            }
            for (int i = 0; i < count; ++i)
                if (!seen[first - frame_count + i])
                    normal[static_cast<size_t>(first + i) * n + first + i] += held;
        };
        hold(frame_count, nx - 2, reference.grid_x, fit.offset_x);
        hold(frame_count + nx, ny - 2, reference.grid_y, fit.offset_y);
        for (const int border : {nx - 2, nx - 1, nx + ny - 2, nx + ny - 1})
            if (!seen[border])
                normal[static_cast<size_t>(frame_count + border) * n + frame_count + border] +=
                    held;
        for (int i = 0; i < n; ++i)
            normal[static_cast<size_t>(i) * n + i] += 1e-12 * largest;
        std::vector<double> step(n);
        for (int i = 0; i < n; ++i)
            step[i] = -gradient[i];
        if (!solve(normal, step, n))
            return;
        // The step, halved until it lowers the cost: far from the answer (a strong bow met
        // by the first frame), a full step can overshoot.
        const double before = cost_of(pieces, fit);
        const FrameFit from = fit;
        double fraction = 1;
        for (int halving = 0; halving < 8; ++halving, fraction /= 2) {
            fit = from;
            for (int a = 0; a < frame_count; ++a)
                fit.frame.term(active[a]) += fraction * step[a];
            for (int i = 0; i < nx; ++i)
                fit.offset_x[i] += fraction * step[frame_count + i];
            for (int i = 0; i < ny; ++i)
                fit.offset_y[i] += fraction * step[frame_count + nx + i];
            if (cost_of(pieces, fit) <= before)
                break;
        }
        if (cost_of(pieces, fit) > before) {
            fit = from;
            return;
        }
        double change = 0;
        for (int i = 0; i < nx + ny; ++i)
            change = std::max(change, std::fabs(fraction * step[frame_count + i]));
        for (int a = 0; a < frame_count; ++a)
            change = std::max(change, std::fabs(fraction * step[a]) /
                                          std::max(1.0, std::fabs(fit.frame.term(active[a]))));
        if (change < 1e-7)
            return;
    }
}

// The pieces that lie far off the fit are taken for something else and left out: beyond four
// times the pieces' typical distance, and beyond a quarter of a capture pixel.
void drop_far(std::vector<LinePiece>& pieces, const FrameFit& fit) {
    if (pieces.empty())
        return;
    std::vector<double> distances;
    for (const LinePiece& piece : pieces)
        distances.push_back(std::fabs(residual(piece, fit.frame, mode_point(piece, fit))));
    std::vector<double> sorted = distances;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double far = std::max(0.25, 4 * 1.4826 * sorted[sorted.size() / 2]);
    size_t kept = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (distances[i] <= far)
            pieces[kept++] = pieces[i];
    pieces.resize(kept);
}

// The grid lines that lie far off the straight frame are taken for others and left out, as
// the straight fit of an upright capture leaves them out (grid_lines.h): each line's offset
// carries its own pieces, so pieces of a line looked for in the wrong place fit it as well as
// those of the right one. Far is beyond a pixel (or a quarter of a mode pixel) and beyond four
// times the typical line's offset; the borders are not grid lines and stay.
bool drop_far_lines(std::vector<LinePiece>& pieces, const FrameFit& fit, const Reference& reference,
                    double scale_x, double scale_y) {
    bool dropped = false;
    for (const Axis axis : {Axis::x, Axis::y}) {
        const std::vector<double>& offsets = axis == Axis::x ? fit.offset_x : fit.offset_y;
        const int lines =
            static_cast<int>((axis == Axis::x ? reference.grid_x : reference.grid_y).size());
        const double scale = axis == Axis::x ? scale_x : scale_y;
        std::vector<bool> seen(lines, false);
        for (const LinePiece& piece : pieces)
            if (piece.axis == axis && piece.line < lines)
                seen[piece.line] = true;
        std::vector<double> distances;
        for (int i = 0; i < lines; ++i)
            if (seen[i])
                distances.push_back(std::fabs(offsets[i]) * scale);
        if (distances.size() < 3)
            continue;
        std::nth_element(distances.begin(), distances.begin() + distances.size() / 2,
                         distances.end());
        const double far = std::max({1.0, 0.25 * scale, 4 * distances[distances.size() / 2]});
        const size_t before = pieces.size();
        std::erase_if(pieces, [&](const LinePiece& piece) {
            return piece.axis == axis && piece.line < lines &&
                   std::fabs(offsets[piece.line]) * scale > far;
        });
        dropped = dropped || pieces.size() != before;
    }
    return dropped;
}

double rms_of(const std::vector<LinePiece>& pieces, const FrameFit& fit) {
    double sum = 0, weight = 0;
    for (const LinePiece& piece : pieces) {
        const double r = residual(piece, fit.frame, mode_point(piece, fit));
        sum += piece.weight * r * r;
        weight += piece.weight;
    }
    return weight > 0 ? std::sqrt(sum / weight) : 0;
}

// The least-squares cubic through each seen line's offset, against its place in the screen's
// own coordinates; zero when too few lines are seen to hold one.
std::array<double, 4> trend_of(const std::vector<double>& offsets, const std::vector<int>& places,
                               int extent, const std::vector<LinePiece>& pieces, Axis axis) {
    std::vector<bool> seen(offsets.size(), false);
    for (const LinePiece& piece : pieces)
        if (piece.axis == axis)
            seen[piece.line] = true;
    std::vector<double> normal(16, 0.0), right(4, 0.0);
    int count = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        if (!seen[i])
            continue;
        const double p = (places[i] + 0.5) / extent - 0.5;
        const double basis[4] = {1, p, p * p, p * p * p};
        for (int a = 0; a < 4; ++a) {
            right[a] += basis[a] * offsets[i];
            for (int b = 0; b < 4; ++b)
                normal[a * 4 + b] += basis[a] * basis[b];
        }
        ++count;
    }
    std::array<double, 4> trend{};
    if (count < 6 || !solve(normal, right, 4))
        return trend;
    std::copy(right.begin(), right.end(), trend.begin());
    return trend;
}

// ---- steps ----

// The terms each step fits, as it takes in more of the screen.
constexpr Terms step_terms[] = {Terms::affine, Terms::keystone, Terms::first_bow,
                                Terms::all,    Terms::all,      Terms::all};
constexpr int step_count = sizeof(step_terms) / sizeof(step_terms[0]);

bool within(const Piece& piece, const Reference& reference, double reach) {
    const bool vertical = piece.axis == Axis::x;
    const double across = piece.centre / (vertical ? reference.width : reference.height) - 0.5;
    const double along =
        (piece.from + piece.to + 1) / 2.0 / (vertical ? reference.height : reference.width) - 0.5;
    return std::fabs(across) <= reach && std::fabs(along) <= reach;
}

// The capture pixels a mode pixel spans across and down in the middle of the screen.
std::pair<double, double> scales_of(const Frame& frame) {
    const Point c = frame.at(frame.width() / 2.0, frame.height() / 2.0);
    const Point cx = frame.at(frame.width() / 2.0 + 1, frame.height() / 2.0);
    const Point cy = frame.at(frame.width() / 2.0, frame.height() / 2.0 + 1);
    return {std::hypot(cx.x - c.x, cx.y - c.y), std::hypot(cy.x - c.x, cy.y - c.y)};
}

// How far the first step looks for a line on each side of where the upright placement puts it,
// in capture pixels: one and a half times its plain margin, but never so far that the window
// could reach the next line.
int wide_search(const Piece& piece, const Reference& reference, double scale_x, double scale_y) {
    const std::vector<int>& lines = piece.axis == Axis::x ? reference.grid_x : reference.grid_y;
    int spacing = std::numeric_limits<int>::max();
    for (size_t i = 1; i < lines.size(); ++i)
        spacing = std::min(spacing, lines[i] - lines[i - 1]);
    const double scale = piece.axis == Axis::x ? scale_x : scale_y;
    const double room = (spacing / 2.0 - piece.margin) * scale - 1;
    return std::max(0, static_cast<int>(std::min(1.5 * piece.margin * scale, room)));
}

// The part of the screen's middle that the first step fits: the smallest square about the
// middle that holds pieces of three lines each way and two dozen pieces in all (the card's
// middle is busy and shows few plain lines), then the steps' squares grow evenly to the whole.
std::vector<double> step_reaches(const std::vector<Piece>& pieces, const Reference& reference) {
    double first = 0.5;
    for (double reach = 0.2; reach < 0.5; reach += 0.02) {
        std::vector<Piece> inside;
        for (const Piece& piece : pieces)
            if (within(piece, reference, reach))
                inside.push_back(piece);
        if (lines_with_pieces(inside, Axis::x) >= 3 && lines_with_pieces(inside, Axis::y) >= 3 &&
            inside.size() >= 24) {
            first = reach;
            break;
        }
    }
    std::vector<double> reaches;
    for (int k = 0; k < step_count; ++k)
        reaches.push_back(k >= step_count - 2 ? 1.0 : first + (0.5 - first) * k / (step_count - 3));
    return reaches;
}

} // namespace

double sample(const Plane& plane, double x, double y) {
    return bilinear(plane, x, y);
}

std::optional<FrameFit> fit_frame(const Plane& capture, const Reference& reference,
                                  const Frame& start, bool bends) {
    const auto [scale_x, scale_y] = scales_of(start);
    std::vector<Piece> pieces =
        pieces_of(reference, Axis::x, plain_margin(scale_x), plain_margin(scale_y));
    std::vector<Piece> across =
        pieces_of(reference, Axis::y, plain_margin(scale_y), plain_margin(scale_x));
    if (lines_with_pieces(pieces, Axis::x) < 3 || lines_with_pieces(across, Axis::y) < 3) {
        pieces = pieces_of(reference, Axis::x, close_margin(scale_x), close_margin(scale_y));
        across = pieces_of(reference, Axis::y, close_margin(scale_y), close_margin(scale_x));
    }
    pieces.insert(pieces.end(), across.begin(), across.end());
    // A border narrower than a capture pixel is smeared into what lies on both sides of it.
    for (const bool high : {false, true}) {
        if (scale_x < 1 || scale_y < 1)
            break;
        const std::vector<Piece> left =
            border_pieces(reference, Axis::x, high, plain_margin(scale_x), plain_margin(scale_y));
        const std::vector<Piece> top =
            border_pieces(reference, Axis::y, high, plain_margin(scale_y), plain_margin(scale_x));
        pieces.insert(pieces.end(), left.begin(), left.end());
        pieces.insert(pieces.end(), top.begin(), top.end());
    }

    FrameFit fit;
    fit.frame = start;
    fit.offset_x.assign(reference.grid_x.size() + 2, 0.0);
    fit.offset_y.assign(reference.grid_y.size() + 2, 0.0);
    bool any = false;
    Terms held = Terms::affine;
    const std::vector<double> reaches = step_reaches(pieces, reference);
    for (int k = 0; k < step_count; ++k) {
        // A border not yet seen is looked for where the lines' trend carries the outermost
        // ones; one seen, where it was.
        if (reaches[k] >= 0.5 && any) {
            fit.trend_x =
                trend_of(fit.offset_x, reference.grid_x, reference.width, fit.pieces, Axis::x);
            fit.trend_y =
                trend_of(fit.offset_y, reference.grid_y, reference.height, fit.pieces, Axis::y);
            for (const Axis axis : {Axis::x, Axis::y}) {
                std::vector<double>& offsets = axis == Axis::x ? fit.offset_x : fit.offset_y;
                const int lines = static_cast<int>(offsets.size()) - 2;
                bool seen_before[2] = {false, false};
                for (const LinePiece& piece : fit.pieces)
                    if (piece.axis == axis && piece.line >= lines)
                        seen_before[piece.line - lines] = true;
                const std::array<double, 4> scan = scan_of(fit, reference, axis, false);
                for (const int high : {0, 1}) {
                    if (seen_before[high])
                        continue;
                    const double edge = high ? 0.5 : -0.5;
                    offsets[lines + high] =
                        scan[0] + edge * (scan[1] + edge * (scan[2] + edge * scan[3]));
                }
            }
        }
        std::vector<LinePiece> seen;
        for (const Piece& piece : pieces) {
            if (!within(piece, reference, reaches[k]))
                continue;
            const double offset =
                piece.axis == Axis::x ? fit.offset_x[piece.line] : fit.offset_y[piece.line];
            // The first step looks wide: the start is the upright placement's.
            // The first step looks widest; those that take in more of the screen look half as
            // far, as the frame they start from may still miss a strongly bowed picture's edges.
            const int search = k == 0 ? wide_search(piece, reference, scale_x, scale_y)
                               : reaches[k] < 1
                                   ? wide_search(piece, reference, scale_x, scale_y) / 2
                                   : 0;
            if (const std::optional<LinePiece> found =
                    measure_piece(capture, fit.frame, piece, offset, search))
                seen.push_back(*found);
        }
        int lines_x = 0, lines_y = 0;
        {
            std::vector<bool> x(fit.offset_x.size()), y(fit.offset_y.size());
            for (const LinePiece& piece : seen)
                (piece.axis == Axis::x ? x : y)[piece.line] = true;
            lines_x = static_cast<int>(std::count(x.begin(), x.end(), true));
            lines_y = static_cast<int>(std::count(y.begin(), y.end(), true));
        }
        if (lines_x < 3 || lines_y < 3 || seen.size() < 24) {
            if (!any)
                return std::nullopt;
            continue;
        }
        // The step's terms, kept only where they fit the pieces clearly better than those kept
        // so far: more terms always fit a little better, and a frame that bends by the
        // pieces' own scatter would straighten a capture that is upright.
        const Terms terms = bends ? step_terms[k] : Terms::affine;
        FrameFit trial = fit;
        fit_terms(seen, terms, trial, reference);
        drop_far(seen, trial);
        fit_terms(seen, terms, trial, reference);
        if (drop_far_lines(seen, trial, reference, scale_x, scale_y)) {
            // The dropped lines' offsets go back to nothing before the fit without them.
            trial.offset_x.assign(trial.offset_x.size(), 0.0);
            trial.offset_y.assign(trial.offset_y.size(), 0.0);
            fit_terms(seen, terms, trial, reference);
        }
        trial.residual_rms = rms_of(seen, trial);
        if (any && held < terms) {
            FrameFit simple = fit;
            fit_terms(seen, held, simple, reference);
            simple.residual_rms = rms_of(seen, simple);
            // The bow's terms more than halve what is left, by a twentieth of a pixel or more;
            // the keystone's, and the bow's finer shapes once it is bowed, by a quarter and a
            // hundredth: a scaler's own scatter across the lines is a few hundredths.
            const bool bow = terms >= Terms::first_bow && held < Terms::first_bow;
            const double ratio = bow ? 0.5 : 0.75, least = bow ? 0.05 : 0.01;
            if (trial.residual_rms < ratio * simple.residual_rms &&
                simple.residual_rms - trial.residual_rms > least)
                held = terms;
            else
                trial = std::move(simple);
        } else if (!any) {
            held = terms;
        }
        trial.pieces = std::move(seen);
        fit = std::move(trial);
        any = true;
    }
    if (!any)
        return std::nullopt;
    fit.trend_x = trend_of(fit.offset_x, reference.grid_x, reference.width, fit.pieces, Axis::x);
    fit.trend_y = trend_of(fit.offset_y, reference.grid_y, reference.height, fit.pieces, Axis::y);
    for (const LinePiece& piece : fit.pieces) {
        const int lines =
            static_cast<int>((piece.axis == Axis::x ? reference.grid_x : reference.grid_y).size());
        if (piece.line >= lines)
            (piece.axis == Axis::x ? fit.border_seen_x : fit.border_seen_y)[piece.line - lines] =
                true;
    }
    return fit;
}

std::array<double, 4> scan_of(const FrameFit& fit, const Reference& reference, Axis axis,
                              bool upright) {
    const std::vector<int>& places = axis == Axis::x ? reference.grid_x : reference.grid_y;
    const std::vector<double>& offsets = axis == Axis::x ? fit.offset_x : fit.offset_y;
    const std::array<double, 4>& trend = axis == Axis::x ? fit.trend_x : fit.trend_y;
    const bool* border_seen = axis == Axis::x ? fit.border_seen_x : fit.border_seen_y;
    const int extent = axis == Axis::x ? reference.width : reference.height;
    const int lines = static_cast<int>(places.size());
    const auto cubic = [](const std::array<double, 4>& c, double p) {
        return c[0] + p * (c[1] + p * (c[2] + p * c[3]));
    };
    std::array<double, 4> scan = upright ? std::array<double, 4>{} : trend;
    // The outermost lines seen at each end.
    std::vector<bool> seen(lines, false);
    for (const LinePiece& piece : fit.pieces)
        if (piece.axis == axis && piece.line < lines)
            seen[piece.line] = true;
    double at_edge[2];
    for (const int high : {0, 1}) {
        const double edge = high ? 0.5 : -0.5;
        if (border_seen[high] && !upright) {
            at_edge[high] = offsets[lines + high];
            continue;
        }
        int outer = -1;
        for (int i = 0; i < lines; ++i)
            if (seen[high ? lines - 1 - i : i]) {
                outer = high ? lines - 1 - i : i;
                break;
            }
        at_edge[high] = upright || outer < 0
                            ? 0
                            : offsets[outer] + cubic(trend, edge) -
                                  cubic(trend, (places[outer] + 0.5) / extent - 0.5);
    }
    // A straight line added to the scan takes it through the edges' offsets.
    const double low_gap = at_edge[0] - cubic(scan, -0.5), high_gap = at_edge[1] - cubic(scan, 0.5);
    scan[0] += (low_gap + high_gap) / 2;
    scan[1] += high_gap - low_gap;
    return scan;
}

} // namespace measure
