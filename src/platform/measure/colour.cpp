/*
 * Turns sRGB colours into CIELAB to say how far apart two of them look, and models how a capture
 * bent its values, one channel at a time. For the levels, fit_levels searches the gamma and solves
 * gain and offset for each candidate; its result then goes to undo_levels, which runs the same
 * formula backwards. Nothing is kept between calls, and a channel that cannot be fitted keeps the
 * identity levels.
 */
#include "platform/measure/colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace measure {

namespace {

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
        // The straight piece avoids the cube root's steep start near black and meets it at the
        // threshold: there t * 24389 / 27 is 8, and 24 / 116 equals the cube root, 6 / 29.
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    lab[0] = 116 * f(y) - 16;
    lab[1] = 500 * (f(x) - f(y));
    lab[2] = 200 * (f(y) - f(z));
}

double degrees(double radians) {
    // atan2 gives -180 to 180, and the hue arithmetic needs 0 to 360: -90 becomes 270.
    const double d = radians * 180 / std::numbers::pi;
    return d < 0 ? d + 360 : d;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

} // namespace

double delta_e_2000(const double a[3], const double b[3]) {
    double lab1[3], lab2[3];
    lab_of(a, lab1);
    lab_of(b, lab2);
    const double c1 = std::hypot(lab1[1], lab1[2]), c2 = std::hypot(lab2[1], lab2[2]);
    const double c_mean = (c1 + c2) / 2;
    const double c7 = std::pow(c_mean, 7);
    // Stretches a for dull colours: g nears 0.5 at no chroma, is about 0.146 at a mean chroma of
    // 25 and fades to 0 for vivid ones.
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
        // Takes the short way round the circle: hues 350 and 10 differ by -340, which becomes 20.
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dhh = 2 * std::sqrt(cp1 * cp2) * std::sin(radians(dh / 2));
    const double l_mean = (lab1[0] + lab2[0]) / 2;
    const double cp_mean = (cp1 + cp2) / 2;
    // A colour without chroma has hue 0, so the plain sum is the other colour's hue. Otherwise the
    // mean lies on the shorter arc: 350 and 20 give (370 - 360) / 2 = 5, not 185.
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
    // Greatest in size near hue 275, where d_theta is 30. The signs of dc and dhh matter here, so
    // neither may be made absolute earlier.
    const double rt = -std::sin(radians(2 * d_theta)) * rc;
    return std::sqrt(std::pow(dl / sl, 2) + std::pow(dc / sc, 2) + std::pow(dhh / sh, 2) +
                     rt * (dc / sc) * (dhh / sh));
}

namespace {

// For one channel: got = gain * 255 * (want / 255)^gamma + offset, by least squares, the gamma
// searched from 1/4 to 4. A channel whose areas hold only two levels (a four-colour palette's
// black and full red, say) says nothing of the gamma, which stays 1; one with a single level
// says nothing at all.
void fit_channel(const std::vector<ColourPair>& pairs, int channel, Levels& levels) {
    std::vector<long> seen;
    for (const ColourPair& pair : pairs)
        seen.push_back(std::lround(pair.want[channel]));
    std::sort(seen.begin(), seen.end());
    // Counted after rounding, so means of 254.8 and 255.1 are one level; unique needs the sorted
    // order.
    const long distinct = std::unique(seen.begin(), seen.end()) - seen.begin();
    if (distinct < 2)
        return;
    const int widest = distinct < 3 ? 0 : 140;
    double best = -1;
    // Steps of 1 % either side of 1, so that an unchanged gamma is found exactly.
    for (int step = -widest; step <= widest; ++step) {
        // 1.01^140 is about 4.03. For a fixed gamma the model is a straight line in u, so gain and
        // offset come from the sums directly.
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
        // No line can be fitted when the u values all but coincide, as wants of 1 and 2 do at a
        // gamma near 4.
        if (det <= 1e-9)
            continue;
        const double gain = (n * suv - su * sv) / det;
        const double offset = (sv - gain * su) / n;
        double error = 0;
        for (const ColourPair& pair : pairs) {
            const double u = 255 * std::pow(pair.want[channel] / 255, gamma);
            error += std::pow(gain * u + offset - pair.got[channel], 2);
        }
        // The margin keeps rounding noise from replacing an equally good earlier gamma.
        if (best < 0 || error < best - 1e-9) {
            best = error;
            levels.gain[channel] = gain;
            levels.offset[channel] = offset;
            levels.gamma[channel] = gamma;
        }
    }
}

} // namespace

Levels fit_levels(const std::vector<ColourPair>& pairs) {
    Levels levels;
    for (int channel = 0; channel < 3; ++channel)
        fit_channel(pairs, channel, levels);
    return levels;
}

double undo_levels(double got, const Levels& levels, int channel) {
    // A flat or reversed fit cannot be inverted, so the value goes back unchanged and unclamped.
    if (levels.gain[channel] <= 0)
        return got;
    // The clamp keeps pow from a negative base. With gain 0.8, offset 10 and gamma 2, a got of 61
    // gives u = 63.75, a quarter of 255, and so 127.5.
    const double u = std::clamp((got - levels.offset[channel]) / levels.gain[channel], 0.0, 255.0);
    return 255 * std::pow(u / 255, 1 / levels.gamma[channel]);
}

} // namespace measure
