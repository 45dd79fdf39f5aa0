// Sections:
//   colour      - sRGB to CIELAB, CIEDE2000, the fit of gain, offset and gamma
//   numbers     - crop, linearity, sharpness, uniform scaling and colour from a placement
//   report      - the human text and the JSON object
//   annotation  - the capture with what was found drawn over it
//   command     - reading, measuring, writing, the exit status
#include "platform/measure/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <tuple>

#include "platform/terminal/printable.h"

namespace measure {

// ---- colour ----

namespace {

constexpr double pi = 3.14159265358979323846;

double srgb_to_linear(double value) {
    const double v = value / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// CIELAB under D65 from 8-bit sRGB values (as decimals: means of many pixels).
void lab_of(const double rgb[3], double lab[3]) {
    const double r = srgb_to_linear(rgb[0]), g = srgb_to_linear(rgb[1]), b = srgb_to_linear(rgb[2]);
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    lab[0] = 116 * f(y) - 16;
    lab[1] = 500 * (f(x) - f(y));
    lab[2] = 200 * (f(y) - f(z));
}

double degrees(double radians) {
    const double d = radians * 180 / pi;
    return d < 0 ? d + 360 : d;
}

double radians(double degrees) {
    return degrees * pi / 180;
}

} // namespace

double delta_e_2000(const double a[3], const double b[3]) {
    double lab1[3], lab2[3];
    lab_of(a, lab1);
    lab_of(b, lab2);
    const double c1 = std::hypot(lab1[1], lab1[2]), c2 = std::hypot(lab2[1], lab2[2]);
    const double c_mean = (c1 + c2) / 2;
    const double c7 = std::pow(c_mean, 7);
    const double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * lab1[1], a2 = (1 + g) * lab2[1];
    const double cp1 = std::hypot(a1, lab1[2]), cp2 = std::hypot(a2, lab2[2]);
    const double h1 = (a1 == 0 && lab1[2] == 0) ? 0 : degrees(std::atan2(lab1[2], a1));
    const double h2 = (a2 == 0 && lab2[2] == 0) ? 0 : degrees(std::atan2(lab2[2], a2));
    const double dl = lab2[0] - lab1[0];
    const double dc = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dhh = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));
    const double l_mean = (lab1[0] + lab2[0]) / 2;
    const double cp_mean = (cp1 + cp2) / 2;
    double h_mean = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::fabs(h1 - h2) <= 180)
            h_mean = (h1 + h2) / 2;
        else
            h_mean = (h1 + h2 < 360) ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    }
    const double t =
        1 - 0.17 * std::cos(radians(h_mean - 30)) + 0.24 * std::cos(radians(2 * h_mean)) +
        0.32 * std::cos(radians(3 * h_mean + 6)) - 0.20 * std::cos(radians(4 * h_mean - 63));
    const double d_theta = 30 * std::exp(-std::pow((h_mean - 275) / 25, 2));
    const double cp7 = std::pow(cp_mean, 7);
    const double rc = 2 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7)));
    const double l50 = (l_mean - 50) * (l_mean - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cp_mean;
    const double sh = 1 + 0.015 * cp_mean * t;
    const double rt = -std::sin(radians(2 * d_theta)) * rc;
    return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dhh / sh, 2) +
                     rt * (dc / sc) * (dhh / sh));
}

namespace {

// A solid area's colour in the reference and in the capture.
struct ColourPair {
    double want[3];
    double got[3];
};

// For one channel: got = gain * 255 * (want / 255)^gamma + offset, by least squares, the gamma
// searched from 1/4 to 4.
void fit_channel(const std::vector<ColourPair>& pairs, int channel, Levels& levels) {
    double best = -1;
    // Steps of 1 % either side of 1, so that an unchanged gamma is found exactly.
    for (int step = -140; step <= 140; ++step) {
        const double gamma = std::pow(1.01, step);
        double n = 0, su = 0, sv = 0, suu = 0, suv = 0;
        for (const ColourPair& pair : pairs) {
            const double u = 255 * std::pow(pair.want[channel] / 255, gamma);
            const double v = pair.got[channel];
            n += 1;
            su += u;
            sv += v;
            suu += u * u;
            suv += u * v;
        }
        const double det = n * suu - su * su;
        if (det <= 1e-9)
            continue;
        const double gain = (n * suv - su * sv) / det;
        const double offset = (sv - gain * su) / n;
        double error = 0;
        for (const ColourPair& pair : pairs) {
            const double u = 255 * std::pow(pair.want[channel] / 255, gamma);
            error += std::pow(gain * u + offset - pair.got[channel], 2);
        }
        if (best < 0 || error < best - 1e-9) {
            best = error;
            levels.gain[channel] = gain;
            levels.offset[channel] = offset;
            levels.gamma[channel] = gamma;
        }
    }
}

// The capture's value with the fitted levels taken out.
double undo_levels(double got, const Levels& levels, int channel) {
    if (levels.gain[channel] <= 0)
        return got;
    const double u = std::clamp((got - levels.offset[channel]) / levels.gain[channel], 0.0, 255.0);
    return 255 * std::pow(u / 255, 1 / levels.gamma[channel]);
}

// ---- numbers ----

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

void measure_sharpness(const Plane& capture, const Reference& reference, const Placement& placement,
                       Report& report) {
    const double my = filter_margin(placement.y.scale);
    double mean2 = 0;
    int count2 = 0;
    std::vector<std::optional<double>> contrasts;
    for (const GratingField& field : reference.gratings) {
        const CaptureBox box = inside(field.box, placement, 0, my, capture.width, capture.height);
        std::optional<double> contrast;
        if (!box.empty())
            contrast = grating_contrast(capture, box);
        contrasts.push_back(contrast);
        report.sharpness.push_back(contrast.value_or(-1));
        if (field.cycles == 2 && contrast) {
            mean2 += *contrast;
            ++count2;
        }
    }
    report.resolved = 0;
    if (count2 == 0 || mean2 <= 0)
        return;
    mean2 /= count2;
    for (int n = 2; n <= 5; ++n) {
        bool all = true;
        for (size_t i = 0; i < contrasts.size(); ++i)
            if (reference.gratings[i].cycles == n)
                all = all && contrasts[i] && *contrasts[i] >= mean2 / 2;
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
    for (int c = 0; c < 3; ++c)
        fit_channel(pairs, c, report.levels);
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

// ---- report ----

namespace {

std::string number(double value, int decimals) {
    if (!std::isfinite(value))
        return "null";
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    if (std::string(text) == "-0" ||
        std::string(text).find_first_not_of("-0.") == std::string::npos)
        std::snprintf(text, sizeof(text), "%.*f", decimals, 0.0);
    return text;
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* truth(bool value) {
    return value ? "true" : "false";
}

} // namespace

std::string report_json(const Report& r) {
    if (!r.found)
        return "{\"found\": false, \"reason\": " + json_string(r.reason) + "}\n";
    std::string j = "{\n";
    j += "  \"found\": true,\n";
    j += "  \"mode\": {\"driver\": " + json_string(r.driver) +
         ", \"mode\": " + json_string(r.mode) + ", \"width\": " + std::to_string(r.width) +
         ", \"height\": " + std::to_string(r.height) + "},\n";
    j += "  \"picture\": {\"left\": " + number(r.left, 3) + ", \"top\": " + number(r.top, 3) +
         ", \"right\": " + number(r.right, 3) + ", \"bottom\": " + number(r.bottom, 3) + "},\n";
    j += "  \"scale\": {\"x\": " + number(r.scale_x, 5) + ", \"y\": " + number(r.scale_y, 5) +
         "},\n";
    j += "  \"aspect\": {\"shown\": " + number(r.aspect_shown, 5) +
         ", \"intended\": " + number(r.aspect_intended, 5) +
         ", \"error_percent\": " + number(r.aspect_error_percent, 3) + "},\n";
    j += "  \"crop\": {\"left\": " + std::to_string(r.crop_left) +
         ", \"top\": " + std::to_string(r.crop_top) +
         ", \"right\": " + std::to_string(r.crop_right) +
         ", \"bottom\": " + std::to_string(r.crop_bottom) + "},\n";
    j += "  \"linearity\": {\"x_percent\": " + number(r.linearity_x_percent, 3) +
         ", \"y_percent\": " + number(r.linearity_y_percent, 3) + "},\n";
    j += "  \"sharpness\": {\"fields\": [";
    for (size_t i = 0; i < r.sharpness.size(); ++i) {
        if (i > 0)
            j += ", ";
        j += r.sharpness[i] < 0 ? std::string("null") : number(r.sharpness[i], 3);
    }
    j += "], \"resolved\": " + std::to_string(r.resolved) + "},\n";
    j += "  \"uniform_scaling\": {\"x\": " + std::string(truth(r.uniform_x)) +
         ", \"y\": " + truth(r.uniform_y) + ", \"worst_x\": " + number(r.worst_x, 3) +
         ", \"worst_y\": " + number(r.worst_y, 3) + "},\n";
    j += "  \"colour\": {\"max_delta_e\": " + number(r.max_delta_e, 2) +
         ", \"mean_delta_e\": " + number(r.mean_delta_e, 2);
    if (r.has_levels) {
        const auto triple = [](const double v[3], int decimals) {
            return "[" + number(v[0], decimals) + ", " + number(v[1], decimals) + ", " +
                   number(v[2], decimals) + "]";
        };
        j += ", \"levels\": {\"gain\": " + triple(r.levels.gain, 4) +
             ", \"offset\": " + triple(r.levels.offset, 2) +
             ", \"gamma\": " + triple(r.levels.gamma, 3) +
             ", \"max_delta_e\": " + number(r.levels_max_delta_e, 2) +
             ", \"mean_delta_e\": " + number(r.levels_mean_delta_e, 2) + "}";
    }
    j += "}\n}\n";
    return j;
}

std::string report_text(const Report& r) {
    if (!r.found)
        return "No card found: " + terminal::printable(r.reason) + ".\n"; // quotes the path
    std::string t;
    t += "Card of " + r.mode + " (" + r.driver + ", " + std::to_string(r.width) + "x" +
         std::to_string(r.height) + ")\n";
    t += "  picture    left " + number(r.left, 2) + ", top " + number(r.top, 2) + ", right " +
         number(r.right, 2) + ", bottom " + number(r.bottom, 2) + " (capture pixels)\n";
    t += "  scale      " + number(r.scale_x, 4) + " across, " + number(r.scale_y, 4) +
         " down (capture pixels per mode pixel)\n";
    t += "  aspect     " + number(r.aspect_shown, 4) + " shown, " + number(r.aspect_intended, 4) +
         " intended: " + (r.aspect_error_percent >= 0 ? "+" : "") +
         number(r.aspect_error_percent, 2) + " %\n";
    if (r.crop_left + r.crop_top + r.crop_right + r.crop_bottom == 0)
        t += "  crop       none: the whole screen is in the capture\n";
    else
        t += "  crop       " + std::to_string(r.crop_left) + " left, " +
             std::to_string(r.crop_top) + " top, " + std::to_string(r.crop_right) + " right, " +
             std::to_string(r.crop_bottom) + " bottom (mode pixels missing)\n";
    t += "  linearity  " + number(r.linearity_x_percent, 3) + " % across, " +
         number(r.linearity_y_percent, 3) + " % down (grid lines off the straight fit)\n";
    t += "  sharpness ";
    for (double c : r.sharpness)
        t += " " + (c < 0 ? std::string("-") : number(c, 2));
    t += "  (stripe contrast of the gratings 2 3 4 5 4 3 2);";
    t += r.resolved ? " resolved up to " + std::to_string(r.resolved) + "\n"
                    : " not even 2 resolved\n";
    const auto uniform = [](bool ok, double worst) {
        return ok ? std::string("uniform") : "uneven (" + number(worst, 1) + " pixel)";
    };
    t += "  scaling    " + uniform(r.uniform_x, r.worst_x) + " across, " +
         uniform(r.uniform_y, r.worst_y) + " down\n";
    t += "  colour     delta E 2000 " + number(r.max_delta_e, 1) + " at most, " +
         number(r.mean_delta_e, 1) + " on average\n";
    if (r.has_levels) {
        t += "  levels     gain " + number(r.levels.gain[0], 3) + " " +
             number(r.levels.gain[1], 3) + " " + number(r.levels.gain[2], 3) + ", offset " +
             number(r.levels.offset[0], 1) + " " + number(r.levels.offset[1], 1) + " " +
             number(r.levels.offset[2], 1) + ", gamma " + number(r.levels.gamma[0], 2) + " " +
             number(r.levels.gamma[1], 2) + " " + number(r.levels.gamma[2], 2) + "\n";
        t += "             after them delta E " + number(r.levels_max_delta_e, 1) + " at most, " +
             number(r.levels_mean_delta_e, 1) + " on average\n";
    }
    return t;
}

// ---- annotation ----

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
        const double angle = 2 * pi * i / steps;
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

// ---- command ----

namespace {

constexpr int status_measured = 0;
constexpr int status_not_found = 1;

// As every message of the start-up: nothing it quotes can steer the terminal.
void complain(const std::string& message) {
    std::fprintf(stderr, "crtcard: %s\n", terminal::printable(message).c_str());
}

} // namespace

int measure_and_report(const Request& request, const Reference& reference,
                       AnnotationWriter annotation) {
    Report report;
    Placement placement;
    std::optional<Capture> capture = read_capture(request.capture_path, report.reason);
    if (capture)
        report = measure_capture(*capture, reference, request.levels, &placement);
    const std::string text = request.json ? report_json(report) : report_text(report);
    std::fputs(text.c_str(), stdout);
    if (report.found && annotation != nullptr) {
        const std::vector<uint8_t> bytes = encode_png(annotated(*capture, reference, placement));
        if (bytes.empty()) {
            complain("the annotated picture could not be encoded");
            return status_not_found;
        }
        if (!annotation(bytes))
            return status_not_found;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        complain("cannot write the report to standard output");
        return status_not_found;
    }
    return report.found ? status_measured : status_not_found;
}

} // namespace measure
