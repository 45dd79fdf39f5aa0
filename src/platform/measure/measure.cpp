// The report's numbers from a placement of the reference in the capture: where the picture
// lies and how it was scaled and cut, how straight its grid came through, how sharp its
// gratings and how true its colours.
#include "platform/measure/measure.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace measure {

namespace {

// Whole mode pixels of which less than half lies in the capture, at the low and high end.
std::pair<int, int> missing(const AxisMap& map, int mode_extent, int capture_extent) {
    const double low = -map.offset / map.scale - 0.5;
    const int before = std::clamp(static_cast<int>(std::ceil(low)), 0, mode_extent);
    const double high = (capture_extent - map.offset) / map.scale - 0.5;
    const int shown = std::clamp(static_cast<int>(std::floor(high)) + 1, 0, mode_extent);
    return {before, mode_extent - shown};
}

double linearity_percent(const std::vector<LinePosition>& lines, double extent) {
    double worst = 0;
    for (const LinePosition& line : lines)
        worst = std::max(worst, std::fabs(line.measured - line.fitted));
    return 100 * worst / extent;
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
    if (sharp * 5 >= lines.size() * 4) {
        std::vector<double> widths;
        for (const LinePosition& line : lines)
            if (line.sharp)
                widths.push_back(line.width);
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
        const double median = widths[widths.size() / 2];
        double off_centre = 0;
        for (const LinePosition& line : lines)
            if (line.sharp)
                off_centre = std::max(off_centre, std::fabs(line.measured - line.fitted));
        for (double width : widths)
            worst = std::max(worst, std::fabs(width - median));
        uniform = worst < 0.5 && off_centre < 0.125;
        worst = std::max(worst, off_centre);
        return;
    }
    for (const LinePosition& line : lines)
        worst = std::max(worst, std::fabs(line.measured - line.fitted));
    uniform = true;
}

// The capture pixels inside a box of mode pixels shrunk by a margin of mode pixels, or an
// empty box where too little of it is in the capture.
struct CaptureBox {
    int left, top, right, bottom;
    bool empty() const { return right < left || bottom < top; }
};

CaptureBox inside(const PixelBox& box, const Placement& placement, double margin_x, double margin_y,
                  int width, int height) {
    CaptureBox out;
    out.left = static_cast<int>(std::ceil(placement.x.to_capture(box.left + margin_x)));
    out.right = static_cast<int>(std::floor(placement.x.to_capture(box.right + 1 - margin_x))) - 1;
    out.top = static_cast<int>(std::ceil(placement.y.to_capture(box.top + margin_y)));
    out.bottom =
        static_cast<int>(std::floor(placement.y.to_capture(box.bottom + 1 - margin_y))) - 1;
    if (out.left < 0 || out.top < 0 || out.right >= width || out.bottom >= height)
        return {0, 0, -1, -1};
    return out;
}

double filter_margin(double scale) {
    return std::max(2.0, 3.0 / scale) + 0.5;
}

// The Michelson contrast of a grating field's stripes: the column means of the field, their
// brightest and darkest twentieth.
std::optional<double> grating_contrast(const Plane& capture, const CaptureBox& box) {
    std::vector<double> columns;
    for (int x = box.left; x <= box.right; ++x) {
        double sum = 0;
        for (int y = box.top; y <= box.bottom; ++y)
            sum += capture.at(x, y);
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

// Each grating field's contrast, and the finest cycle number that every field of it and of
// each coarser number keeps at least half the contrast of the coarsest fields.
void measure_sharpness(const Plane& capture, const Reference& reference, const Placement& placement,
                       Report& report) {
    const double my = filter_margin(placement.y.scale);
    std::set<int> cycle_numbers;
    for (const GratingField& field : reference.gratings)
        cycle_numbers.insert(field.cycles);
    const int coarsest = cycle_numbers.empty() ? 0 : *cycle_numbers.begin();
    double coarsest_mean = 0;
    int coarsest_count = 0;
    std::vector<std::optional<double>> contrasts;
    for (const GratingField& field : reference.gratings) {
        const CaptureBox box = inside(field.box, placement, 0, my, capture.width, capture.height);
        std::optional<double> contrast;
        if (!box.empty())
            contrast = grating_contrast(capture, box);
        contrasts.push_back(contrast);
        report.cycles.push_back(field.cycles);
        report.sharpness.push_back(contrast.value_or(-1));
        if (field.cycles == coarsest && contrast) {
            coarsest_mean += *contrast;
            ++coarsest_count;
        }
    }
    report.resolved = 0;
    if (coarsest_count == 0 || coarsest_mean <= 0)
        return;
    coarsest_mean /= coarsest_count;
    for (const int n : cycle_numbers) {
        bool all = true;
        for (size_t i = 0; i < contrasts.size(); ++i)
            if (reference.gratings[i].cycles == n)
                all = all && contrasts[i] && *contrasts[i] >= coarsest_mean / 2;
        if (!all)
            break;
        report.resolved = n;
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
    if (!levels)
        return;
    report.has_levels = true;
    report.levels = fit_levels(pairs);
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
    report.scale_x = placement.x.scale;
    report.scale_y = placement.y.scale;
    report.aspect_shown = (report.right - report.left) / (report.bottom - report.top);
    report.aspect_intended =
        reference.custom_size ? double(reference.width) / reference.height : 4.0 / 3.0;
    report.aspect_error_percent = 100 * (report.aspect_shown / report.aspect_intended - 1);
    std::tie(report.crop_left, report.crop_right) =
        missing(placement.x, reference.width, capture.width);
    std::tie(report.crop_top, report.crop_bottom) =
        missing(placement.y, reference.height, capture.height);
    report.linearity_x_percent = linearity_percent(placement.lines_x, report.right - report.left);
    report.linearity_y_percent = linearity_percent(placement.lines_y, report.bottom - report.top);
    uniformity(placement.lines_x, report.uniform_x, report.worst_x);
    uniformity(placement.lines_y, report.uniform_y, report.worst_y);
    measure_sharpness(capture, reference, placement, report);
    measure_colour(colours, reference, placement, levels, report);
    report.match = placement.match;
    return report;
}

Report measure_capture(const Capture& capture, const Reference& reference, bool levels,
                       Placement* placement) {
    const Plane plane = luminance_of(capture);
    Report report;
    const std::optional<Placement> found = locate(plane, reference, report.reason);
    if (!found)
        return report;
    if (placement != nullptr)
        *placement = *found;
    return measure_placement(plane, capture, reference, *found, levels);
}

} // namespace measure
