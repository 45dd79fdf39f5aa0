// The report's numbers from a placement of the reference in the capture: where the picture
// lies and how it was scaled and cut, how straight its grid came through, how sharp its
// gratings and how true its colours.
#include "platform/measure/measure.h"

#include "platform/measure/grid_lines.h"
#include "platform/measure/match.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace measure {

namespace {

// Whole mode pixels of which less than half lies in the capture, at the low and high end.
std::pair<int, int> missing(const AxisMap& map, int mode_extent, int capture_extent) {
    // Pixel c has its centre at offset + scale * (c + 0.5), and it is missing when that is below
    // 0. Solved for c, the ceiling is the count: offset -5 and scale 2 give 2, as pixels 0 and 1
    // have centres at -4 and -2 while pixel 2 sits exactly on the edge and counts as shown.
    const double low = -map.offset / map.scale - 0.5;
    const int before = std::clamp(static_cast<int>(std::ceil(low)), 0, mode_extent);
    const double high = (capture_extent - map.offset) / map.scale - 0.5;
    // The last pixel whose centre is not past the far edge, plus one. For 320 mode pixels at
    // offset -5 and scale 2, a capture 632 wide gives high = 318, so 319 are shown and one is
    // missing. The clamps hold the count in range when the picture lies wholly outside.
    const int shown = std::clamp(static_cast<int>(std::floor(high)) + 1, 0, mode_extent);
    return {before, mode_extent - shown};
}

// The same along the middle row (and column) of the screen in a straightened picture: the
// mode pixels there whose middle comes from outside the capture.
std::pair<int, int> missing_shown(const AxisMap& map, const AxisMap& other, int mode_extent,
                                  int other_extent, bool across, const Straightening& shown) {
    const double middle = other.to_capture(other_extent / 2.0);
    const auto outside = [&](int c) {
        const double at = map.to_capture(c + 0.5);
        return across ? !shown.shows(at, middle) : !shown.shows(middle, at);
    };
    int before = 0;
    while (before < mode_extent && outside(before))
        ++before;
    int after = 0;
    while (after < mode_extent - before && outside(mode_extent - 1 - after))
        ++after;
    return {before, after};
}

// The extent is the picture's size in capture pixels, so the result does not depend on the
// capture's resolution: half a pixel off in a picture 1000 wide is 0.05 %. No lines give 0.
double linearity_percent(const std::vector<LinePosition>& lines, double extent) {
    double worst = 0;
    for (const LinePosition& line : lines)
        worst = std::max(worst, std::fabs(line.measured - line.fitted));
    return 100 * worst / extent;
}

// The spacing of the lines in each third of the screen against the whole straight fit's, in
// %: the slope of the straight fit through the third's lines; NaN where it holds fewer than
// two.
void zones(const std::vector<LinePosition>& lines, const AxisMap& map, int extent,
           double percent[3]) {
    for (int zone = 0; zone < 3; ++zone) {
        const std::optional<AxisMap> third = least_squares(lines, 2, [&](const LinePosition& line) {
            const double m = line.mode_pixel + 0.5;
            return m * 3 >= zone * extent && m * 3 < (zone + 1) * extent;
        });
        percent[zone] =
            third ? 100 * (third->scale / map.scale - 1) : std::numeric_limits<double>::quiet_NaN();
    }
}

// Whether a nearest-neighbour scaler gave some lines more pixels than others, and by how
// much: the lines' widths against the commonest width, and their centres against the straight
// fit (below a scale of 1 every line keeps one pixel or none, but the kept ones sit up to half
// a pixel off where an even scaler would put them, while at a whole scale they sit on it). Where
// the scaler blends, the largest distance of a line's centre from the straight fit.
void uniformity(const std::vector<LinePosition>& lines, bool& uniform, double& worst) {
    const size_t sharp = std::count_if(lines.begin(), lines.end(),
                                       [](const LinePosition& line) { return line.sharp; });
    worst = 0;
    if (lines.empty()) {
        uniform = true;
        return;
    }
    // At least four fifths of the lines must be sharp for the scaler to count as
    // nearest-neighbour, tested in whole numbers: 8 of 10 pass, 7 do not. As lines is not empty
    // here, passing also means that widths gets at least one entry.
    if (sharp * 5 >= lines.size() * 4) {
        std::vector<double> widths;
        for (const LinePosition& line : lines)
            if (line.sharp)
                widths.push_back(line.width);
        // The median stands for the commonest width, and finding it needs only a partial sort. The
        // order of widths is lost, which the later loop does not mind.
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
        const double median = widths[widths.size() / 2];
        double off_centre = 0;
        for (const LinePosition& line : lines)
            if (line.sharp)
                off_centre = std::max(off_centre, std::fabs(line.measured - line.fitted));
        for (double width : widths)
            worst = std::max(worst, std::fabs(width - median));
        // Widths are whole pixel counts, so 0.5 separates equal from different: at a scale of 2.5
        // lines get 2 or 3 pixels and the test fails. The verdict must come before the next line,
        // which mixes the centre distance into worst.
        uniform = worst < 0.5 && off_centre < 0.125;
        worst = std::max(worst, off_centre);
        return;
    }
    for (const LinePosition& line : lines)
        worst = std::max(worst, std::fabs(line.measured - line.fitted));
    // A blending scaler is called uniform whatever the distance; worst still reports it.
    uniform = true;
}

// The capture pixels inside a box of mode pixels shrunk by a margin of mode pixels, or an
// empty box where too little of it is in the capture.
struct CaptureBox {
    // All four are inclusive pixel indices, so a box one pixel wide has left equal to right.
    int left, top, right, bottom;
    bool empty() const { return right < left || bottom < top; }
};

CaptureBox inside(const PixelBox& box, const Placement& placement, double margin_x, double margin_y,
                  int width, int height) {
    CaptureBox out;
    const Straightening* shown = placement.straightening ? &*placement.straightening : nullptr;
    out.left = static_cast<int>(std::ceil(placement.x.to_capture(box.left + margin_x)));
    out.right = static_cast<int>(std::floor(placement.x.to_capture(box.right + 1 - margin_x))) - 1;
    out.top = static_cast<int>(std::ceil(placement.y.to_capture(box.top + margin_y)));
    out.bottom =
        static_cast<int>(std::floor(placement.y.to_capture(box.bottom + 1 - margin_y))) - 1;
    if (out.left < 0 || out.top < 0 || out.right >= width || out.bottom >= height)
        return {0, 0, -1, -1};
    if (shown != nullptr &&
        !(shown->shows(out.left, out.top) && shown->shows(out.right + 1, out.top) &&
          shown->shows(out.left, out.bottom + 1) && shown->shows(out.right + 1, out.bottom + 1)))
        return {0, 0, -1, -1};
    return out;
}

// Counted in mode pixels: three capture pixels or two mode pixels, whichever is more, plus a half.
// This keeps samples away from edges that scaling blends with their neighbours. A scale of 2 gives
// 2.5, a scale of 0.5 gives 6.5.
double filter_margin(double scale) {
    return std::max(2.0, 3.0 / scale) + 0.5;
}

// The capture's luminance with its fitted levels taken out, from each channel's value.
struct Corrected {
    float table[3][256];
    explicit Corrected(const Levels& levels) {
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                table[c][v] = static_cast<float>(undo_levels(v, levels, c));
    }
    float light(const uint8_t* p) const {
        return rec709_luminance(table[0][p[0]], table[1][p[1]], table[2][p[2]]);
    }
};

// The Michelson contrast of a grating field's stripes: the column means of the field, their
// brightest and darkest twentieth.
std::optional<double> grating_contrast(const Capture& colours, const Corrected& corrected,
                                       const CaptureBox& box) {
    std::vector<double> columns;
    for (int x = box.left; x <= box.right; ++x) {
        double sum = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            sum += corrected.light(colours.pixel(x, y));
        columns.push_back(sum / (box.bottom - box.top + 1));
    }
    if (columns.size() < 4)
        return std::nullopt;
    std::sort(columns.begin(), columns.end());
    const size_t tail = std::max<size_t>(1, columns.size() / 20);
    double low = 0, high = 0;
    for (size_t k = 0; k < tail; ++k) {
        low += columns[k];
        high += columns[columns.size() - 1 - k];
    }
    low /= tail;
    high /= tail;
    return high + low > 0 ? (high - low) / (high + low) : 0.0;
}

// A grating field's stripe period in mode pixels, as the reference draws it along the
// field's middle row: the period whose sine the row follows most closely. A stripe narrower
// than a pixel is drawn one or two pixels wide, so the stripes' edges alone do not give it.
double stripe_period(const Reference& reference, const GratingField& field) {
    const int y = (field.box.top + field.box.bottom) / 2;
    std::vector<double> row;
    for (int x = field.box.left; x <= field.box.right; ++x)
        row.push_back(reference.light(x, y));
    const int n = static_cast<int>(row.size());
    if (n < 8)
        return std::numeric_limits<double>::quiet_NaN();
    double mean = 0;
    for (const double v : row)
        mean += v;
    mean /= n;
    // A Hann window, so that the field's ends do not leak into the neighbouring periods; the
    // sine's phase turned from sample to sample by multiplying, not by a sine each.
    std::vector<double> windowed(n);
    for (int k = 0; k < n; ++k)
        windowed[k] =
            (0.5 - 0.5 * std::cos(2 * std::numbers::pi * (k + 0.5) / n)) * (row[k] - mean);
    const auto power = [&](double period) {
        const double step_c = std::cos(2 * std::numbers::pi / period);
        const double step_s = std::sin(2 * std::numbers::pi / period);
        double c = 0, s = 0, pc = 1, ps = 0;
        for (int k = 0; k < n; ++k) {
            c += windowed[k] * pc;
            s += windowed[k] * ps;
            const double next = pc * step_c - ps * step_s;
            ps = pc * step_s + ps * step_c;
            pc = next;
        }
        return c * c + s * s;
    };
    double best = 2, best_power = -1;
    for (double period = 2; period <= n / 2.0; period *= 1.002) {
        const double p = power(period);
        if (p > best_power) {
            best_power = p;
            best = period;
        }
    }
    // The top between the neighbours, by golden-section steps.
    double low = best / 1.002, high = best * 1.002;
    for (int step = 0; step < 30; ++step) {
        const double a = high - (high - low) * 0.618034, b = low + (high - low) * 0.618034;
        if (power(a) > power(b))
            high = b;
        else
            low = a;
    }
    return (low + high) / 2;
}

// Each grating field's contrast and period, and the finest cycle number that every field of
// it and of each coarser number keeps a contrast of at least resolved_contrast.
void measure_sharpness(const Capture& colours, const Reference& reference,
                       const Placement& placement, Report& report) {
    const double my = filter_margin(placement.y.scale);
    const Corrected corrected(report.levels);
    std::set<int> cycle_numbers;
    for (const GratingField& field : reference.gratings)
        cycle_numbers.insert(field.cycles);
    std::vector<std::optional<double>> contrasts;
    for (const GratingField& field : reference.gratings) {
        const CaptureBox box = inside(field.box, placement, 0, my, colours.width, colours.height);
        std::optional<double> contrast;
        if (!box.empty())
            contrast = grating_contrast(colours, corrected, box);
        contrasts.push_back(contrast);
        report.cycles.push_back(field.cycles);
        report.sharpness.push_back(contrast.value_or(-1));
        const double period = stripe_period(reference, field);
        report.period_mode.push_back(period);
        report.period_capture.push_back(period * placement.x.scale);
    }
    // Fields outside the capture say nothing either way; a number none of whose fields is in
    // it is passed over, and said.
    report.resolved = 0;
    report.resolved_capture_pixels = std::numeric_limits<double>::quiet_NaN();
    std::vector<int> unseen;
    bool failed = false;
    for (const int n : cycle_numbers) {
        bool all = true;
        double period = 0;
        int count = 0;
        for (size_t i = 0; i < contrasts.size(); ++i)
            if (reference.gratings[i].cycles == n && contrasts[i]) {
                all = all && *contrasts[i] >= resolved_contrast;
                period += report.period_capture[i];
                ++count;
            }
        if (count == 0) {
            unseen.push_back(n);
            continue;
        }
        if (!all || failed) {
            failed = true;
            continue;
        }
        report.resolved = n;
        report.resolved_capture_pixels = period / count;
    }
    if (!unseen.empty()) {
        std::string numbers;
        for (size_t i = 0; i < unseen.size(); ++i)
            numbers += (i == 0                   ? ""
                        : i + 1 == unseen.size() ? " and "
                                                 : ", ") +
                       std::to_string(unseen[i]);
        report.notes.push_back("the gratings numbered " + numbers +
                               " are outside the capture: resolved counts the others");
    }
}

void measure_colour(const Capture& colours, const Reference& reference, const Placement& placement,
                    bool levels, Report& report) {
    const double mx = filter_margin(placement.x.scale), my = filter_margin(placement.y.scale);
    std::vector<ColourPair> pairs;
    for (const PixelBox& area : reference.solid_areas) {
        const CaptureBox box = inside(area, placement, mx, my, colours.width, colours.height);
        if (box.empty())
            continue;
        ColourPair pair;
        const raster::Rgb& want = reference.rgb(area.left, area.top);
        pair.want[0] = want.r;
        pair.want[1] = want.g;
        pair.want[2] = want.b;
        double sum[3] = {0, 0, 0};
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[c] += colours.pixel(x, y)[c];
        const double count = double(box.right - box.left + 1) * (box.bottom - box.top + 1);
        for (int c = 0; c < 3; ++c)
            pair.got[c] = sum[c] / count;
        pairs.push_back(pair);
    }
    if (pairs.empty())
        return;
    double total = 0;
    for (const ColourPair& pair : pairs) {
        const double e = delta_e_2000(pair.want, pair.got);
        report.max_delta_e = std::max(report.max_delta_e, e);
        total += e;
    }
    report.mean_delta_e = total / pairs.size();
    // The levels are fitted for the gratings' contrast whether or not they are shown.
    if (pairs.size() >= 3) {
        report.levels = fit_levels(pairs);
        report.contrast_after_levels = true;
    }
    if (!levels)
        return;
    report.has_levels = true;
    total = 0;
    for (const ColourPair& pair : pairs) {
        double corrected[3];
        for (int c = 0; c < 3; ++c)
            corrected[c] = undo_levels(pair.got[c], report.levels, c);
        const double e = delta_e_2000(pair.want, corrected);
        report.levels_max_delta_e = std::max(report.levels_max_delta_e, e);
        total += e;
    }
    report.levels_mean_delta_e = total / pairs.size();
}

// The bright area of a photo of a screen, in the straightened picture: along the picture's
// middle row and column, from each edge of the picture outwards to where the luminance falls
// to within a third of the way from what lies around the screen (the bezel, the room) to the
// border's. A photo is a capture straightened (turned, keystoned or bowed), with the border seen
// all round and something lit around it; a capture padded with black is not one. nullopt
// otherwise.
std::optional<Area> bright_area(const Plane& picture, const Placement& placement,
                                const Reference& reference) {
    using Border = Placement::Border;
    if (!placement.straightening)
        return std::nullopt;
    for (const Border border : placement.borders)
        if (border != Border::seen)
            return std::nullopt;
    const double edges[4] = {placement.x.offset, placement.y.offset,
                             placement.x.to_capture(reference.width),
                             placement.y.to_capture(reference.height)};
    const double middle_x = (edges[0] + edges[2]) / 2, middle_y = (edges[1] + edges[3]) / 2;
    const double reach = 0.25 * std::max(edges[2] - edges[0], edges[3] - edges[1]);
    // The luminance at a distance outside an edge, the mean of a short stretch along it.
    const auto outside = [&](int edge, double distance) {
        const bool across = edge % 2 == 0;
        const double sign = edge < 2 ? -1 : 1;
        double sum = 0;
        int count = 0;
        for (int k = -3; k <= 3; ++k) {
            const double x = across ? edges[edge] + sign * distance : middle_x + k;
            const double y = across ? middle_y + k : edges[edge] + sign * distance;
            const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height ||
                !placement.straightening->shows(x, y))
                continue;
            sum += picture.at(px, py);
            ++count;
        }
        return count > 0 ? sum / count : -1;
    };
    Area area;
    double* sides[4] = {&area.left, &area.top, &area.right, &area.bottom};
    for (int edge = 0; edge < 4; ++edge) {
        const double border = std::max({outside(edge, -1), outside(edge, 0), outside(edge, 1)});
        // What lies around: the farther half of what the capture shows beyond the edge.
        std::vector<double> around;
        for (double d = 4; d <= reach; d += 1)
            if (const double value = outside(edge, d); value >= 0)
                around.push_back(value);
        around.erase(around.begin(), around.begin() + static_cast<long>(around.size() / 2));
        if (around.size() < 8)
            return std::nullopt;
        std::nth_element(around.begin(), around.begin() + around.size() / 2, around.end());
        const double surround = around[around.size() / 2];
        if (surround < 6 || border - surround < 32)
            return std::nullopt;
        const double threshold = surround + (border - surround) / 3;
        double distance = 2;
        while (distance < reach && outside(edge, distance) >= threshold)
            distance += 1;
        const double sign = edge < 2 ? -1 : 1;
        *sides[edge] = edges[edge] + sign * distance;
    }
    return area;
}

// A note naming the screen's edges whose middles lie outside the capture: their figures are
// the grid's, carried beyond it.
std::vector<std::string> edge_notes(const Frame& frame, int capture_width, int capture_height) {
    const double w = frame.width(), h = frame.height();
    const struct {
        const char* name;
        Point middle;
    } edges[] = {{"left", frame.screen_at(0, h / 2)},
                 {"top", frame.screen_at(w / 2, 0)},
                 {"right", frame.screen_at(w, h / 2)},
                 {"bottom", frame.screen_at(w / 2, h)}};
    std::vector<const char*> outside;
    // Half a pixel beyond the capture is still at its edge.
    for (const auto& edge : edges)
        if (edge.middle.x < -0.5 || edge.middle.y < -0.5 || edge.middle.x > capture_width + 0.5 ||
            edge.middle.y > capture_height + 0.5)
            outside.push_back(edge.name);
    if (outside.empty())
        return {};
    std::string names;
    for (size_t i = 0; i < outside.size(); ++i) {
        names += i == 0 ? "" : i + 1 == outside.size() ? " and " : ", ";
        names += outside[i];
    }
    return {"the " + names + (outside.size() == 1 ? " edge lies" : " edges lie") +
            " outside the capture: where and how bowed the grid inside carries " +
            (outside.size() == 1 ? "it" : "them")};
}

} // namespace

Report measure_placement(const Plane& capture, const Capture& colours, const Reference& reference,
                         const Placement& placement, bool levels) {
    Report report;
    report.found = true;
    report.driver = reference.driver_name;
    report.mode = reference.mode_name;
    report.width = reference.width;
    report.height = reference.height;
    report.capture_width = capture.width;
    report.capture_height = capture.height;
    report.left = placement.x.offset;
    report.right = placement.x.to_capture(reference.width);
    report.top = placement.y.offset;
    report.bottom = placement.y.to_capture(reference.height);
    if (placement.frame) {
        // Where the frame puts the border, along the picture's own axes; an upright capture's
        // picture is where the straight fit of its grid lines puts it, which the frame's own
        // fit, with its fewer lines, does not better.
        const Frame& frame = *placement.frame;
        const Area area{0, 0, double(capture.width), double(capture.height)};
        const Point middle{capture.width / 2.0, capture.height / 2.0};
        report.has_geometry = true;
        report.geometry = geometry_of([&](double u, double v) { return frame.screen_at(u, v); },
                                      reference.width, reference.height, area, middle);
        if (!placement.straightening) {
            const Frame straight =
                Frame::of_axes(placement.x, placement.y, reference.width, reference.height);
            const Geometry upright =
                geometry_of([&](double u, double v) { return straight.at(u, v); }, reference.width,
                            reference.height, area, middle);
            report.geometry.left = upright.left;
            report.geometry.right = upright.right;
            report.geometry.top = upright.top;
            report.geometry.bottom = upright.bottom;
            report.geometry.centre_x_percent = upright.centre_x_percent;
            report.geometry.centre_y_percent = upright.centre_y_percent;
            report.geometry.width_percent = upright.width_percent;
            report.geometry.height_percent = upright.height_percent;
        }
        report.notes = edge_notes(frame, capture.width, capture.height);
        if (const std::optional<Area> lit = bright_area(capture, placement, reference)) {
            // A photo's own frame says nothing of the screen: centre and size are the bright
            // area's, along the picture's axes.
            const double left = placement.x.offset, right = placement.x.to_capture(reference.width);
            const double top = placement.y.offset,
                         bottom = placement.y.to_capture(reference.height);
            const double width = lit->right - lit->left, height = lit->bottom - lit->top;
            report.geometry.width_percent = 100 * (right - left) / width;
            report.geometry.height_percent = 100 * (bottom - top) / height;
            report.geometry.centre_x_percent =
                100 * ((left + right) / 2 - (lit->left + lit->right) / 2) / width;
            report.geometry.centre_y_percent =
                100 * ((top + bottom) / 2 - (lit->top + lit->bottom) / 2) / height;
            report.size_of = "bright area";
            report.notes.push_back("a photo: centre and size are of the bright area around the "
                                   "picture, not of the photo");
        }
        report.left = report.geometry.left;
        report.right = report.geometry.right;
        report.top = report.geometry.top;
        report.bottom = report.geometry.bottom;
    }
    report.scale_x = (report.right - report.left) / reference.width;
    report.scale_y = (report.bottom - report.top) / reference.height;
    report.aspect_shown = (report.right - report.left) / (report.bottom - report.top);
    report.aspect_intended =
        reference.custom_size ? double(reference.width) / reference.height : 4.0 / 3.0;
    report.aspect_error_percent = 100 * (report.aspect_shown / report.aspect_intended - 1);
    if (placement.straightening) {
        std::tie(report.crop_left, report.crop_right) =
            missing_shown(placement.x, placement.y, reference.width, reference.height, true,
                          *placement.straightening);
        std::tie(report.crop_top, report.crop_bottom) =
            missing_shown(placement.y, placement.x, reference.height, reference.width, false,
                          *placement.straightening);
    } else {
        std::tie(report.crop_left, report.crop_right) =
            missing(placement.x, reference.width, capture.width);
        std::tie(report.crop_top, report.crop_bottom) =
            missing(placement.y, reference.height, capture.height);
    }
    report.linearity_x_percent =
        linearity_percent(placement.lines_x, placement.x.scale * reference.width);
    report.linearity_y_percent =
        linearity_percent(placement.lines_y, placement.y.scale * reference.height);
    zones(placement.lines_x, placement.x, reference.width, report.zones_x_percent);
    zones(placement.lines_y, placement.y, reference.height, report.zones_y_percent);
    uniformity(placement.lines_x, report.uniform_x, report.worst_x);
    uniformity(placement.lines_y, report.uniform_y, report.worst_y);
    measure_colour(colours, reference, placement, levels, report);
    measure_sharpness(colours, reference, placement, report);
    const Straightening* shown = placement.straightening ? &*placement.straightening : nullptr;
    report.match = structure_match(colours, reference, Bend(placement.x, placement.lines_x),
                                   Bend(placement.y, placement.lines_y), 20000, shown);
    return report;
}

Report measure_in_frame(const Capture& capture, const Reference& reference, const Frame& frame,
                        bool levels) {
    const Located located = located_in_frame(capture, reference, frame);
    return measure_placement(located.plane, located.colours, reference, located.placement, levels);
}

Report measure_capture(const Capture& capture, const Reference& reference, bool levels,
                       Placement* placement) {
    const Plane plane = luminance_of(capture);
    Report report;
    const std::optional<Located> located = locate(capture, plane, reference, report.reason);
    if (!located)
        return report;
    if (placement != nullptr)
        *placement = located->placement;
    const bool straightened = located->placement.straightening.has_value();
    return measure_placement(straightened ? located->plane : plane,
                             straightened ? located->colours : capture, reference,
                             located->placement, levels);
}

} // namespace measure
