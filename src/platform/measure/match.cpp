/*
 * Scores how well a capture agrees with the reference under a given pair of axis maps, by
 * comparing mean colours over a sparse lattice of cells. A cell's mean over the reference is
 * paired with the mean over the capture pixels the maps send it to, and running sums of these
 * pairs give a squared correlation per channel. The result is the share of the reference's
 * variance explained, so a constant gain or offset in a channel does not lower it.
 */
#include "platform/measure/match.h"

#include <algorithm>
#include <cmath>

namespace measure {

namespace {

// x1 and y1 are exclusive, while the box's right and bottom are inclusive, hence > on one side and
// <= on the other.
bool in_box(const PixelBox& box, int x0, int y0, int x1, int y1) {
    return !box.empty() && x1 > box.left && x0 <= box.right && y1 > box.top && y0 <= box.bottom;
}

double scale_of(const AxisMap& map) {
    return map.scale;
}

double scale_of(const Bend& bend) {
    return bend.scale();
}

} // namespace

template <typename Map>
double structure_match(const Capture& picture, const Reference& reference, const Map& x,
                       const Map& y, int cells, const Straightening* shown) {
    // A cell holds whole mode pixels and at least one capture pixel each way.
    const int side_x = std::max(1, static_cast<int>(std::ceil(1 / scale_of(x))));
    // At scale 0.4 a cell is ceil(2.5) = 3 mode pixels, 1.2 capture pixels; at scale 2 it is one
    // mode pixel.
    const int side_y = std::max(1, static_cast<int>(std::ceil(1 / scale_of(y))));
    // The stride is at least a cell's side, so cells never overlap. For 1920x1080 and 5000 cells
    // it is 20.4, rounded up to 21.
    const double stride =
        std::max({double(side_x), double(side_y),
                  std::sqrt(reference.width * double(reference.height) / std::max(1, cells))});
    const int step = static_cast<int>(std::ceil(stride));
    double n = 0, sum_ref[3] = {}, sum_cap[3] = {}, ref_ref[3] = {}, cap_cap[3] = {},
           ref_cap[3] = {};
    for (int v0 = step / 2; v0 + side_y <= reference.height; v0 += step) {
        // Takes the pixels whose centres lie between the edges: 10.2 to 12.7 gives 10 to 12.
        // Adjoining cells would share none.
        const int top = static_cast<int>(std::ceil(y.to_capture(v0) - 0.5));
        const int bottom = static_cast<int>(std::ceil(y.to_capture(v0 + side_y) - 0.5)) - 1;
        if (top < 0 || bottom >= picture.height || bottom < top)
            continue;
        for (int u0 = step / 2; u0 + side_x <= reference.width; u0 += step) {
            if (in_box(reference.clock, u0, v0, u0 + side_x, v0 + side_y) ||
                in_box(reference.name, u0, v0, u0 + side_x, v0 + side_y))
                continue;
            const int left = static_cast<int>(std::ceil(x.to_capture(u0) - 0.5));
            const int right = static_cast<int>(std::ceil(x.to_capture(u0 + side_x) - 0.5)) - 1;
            if (left < 0 || right >= picture.width || right < left)
                continue;
            if (shown != nullptr &&
                !(shown->shows(left, top) && shown->shows(right + 1, bottom + 1)))
                continue;
            double want[3] = {}, got[3] = {};
            for (int v = v0; v < v0 + side_y; ++v)
                for (int u = u0; u < u0 + side_x; ++u) {
                    const raster::Rgb& c = reference.rgb(u, v);
                    want[0] += c.r;
                    want[1] += c.g;
                    want[2] += c.b;
                }
            for (int py = top; py <= bottom; ++py)
                for (int px = left; px <= right; ++px) {
                    const uint8_t* p = picture.pixel(px, py);
                    for (int c = 0; c < 3; ++c)
                        got[c] += p[c];
                }
            const double mode_count = double(side_x) * side_y;
            const double capture_count = double(right - left + 1) * (bottom - top + 1);
            for (int c = 0; c < 3; ++c) {
                const double a = want[c] / mode_count, b = got[c] / capture_count;
                sum_ref[c] += a;
                sum_cap[c] += b;
                ref_ref[c] += a * a;
                cap_cap[c] += b * b;
                ref_cap[c] += a * b;
            }
            n += 1;
        }
    }
    // Too few cells could correlate by chance, so they count as no match.
    if (n < 16)
        return 0;
    double explained = 0, total = 0;
    for (int c = 0; c < 3; ++c) {
        const double var_ref = ref_ref[c] - sum_ref[c] * sum_ref[c] / n;
        const double var_cap = cap_cap[c] - sum_cap[c] * sum_cap[c] / n;
        const double cov = ref_cap[c] - sum_ref[c] * sum_cap[c] / n;
        // A channel flat in the reference has no structure to find and is left out of both sums.
        if (var_ref <= 1e-9 * n)
            continue;
        // Added before the capture is tested, so a flat or inverted channel there lowers the
        // score. With var_ref 100, var_cap 80 and cov 80, 80 of 100 is explained.
        total += var_ref;
        if (var_cap > 1e-9 * n && cov > 0)
            explained += cov * cov / var_cap; // r^2 var_ref
    }
    return total > 0 ? explained / total : 0;
}

// The template's body is visible only here, so another map type needs its own instantiation and a
// scale_of.
template double structure_match<AxisMap>(const Capture&, const Reference&, const AxisMap&,
                                         const AxisMap&, int, const Straightening*);
template double structure_match<Bend>(const Capture&, const Reference&, const Bend&, const Bend&,
                                      int, const Straightening*);

} // namespace measure
