/*
 * Reads a screen row as runs of equal neighbouring pixels and cuts runs or plain colour lists down
 * to their sequence of colours.
 */
#include "support/pixel_runs.h"

#include "support/graphics_fixture.h"

namespace test_support {

// Both ends count, so x1 > x2 gives no runs; pixels 7 7 0 from x1 = 4 give {7, 4, 5} and {0, 6,
// 6}.
std::vector<ColourRun> runs(int y, int x1, int x2) {
    std::vector<ColourRun> out;
    for (int x = x1; x <= x2; ++x) {
        const int c = pixels().at(x, y);
        if (out.empty() || out.back().colour != c)
            out.push_back({c, x, x});
        else
            out.back().last = x;
    }
    return out;
}

std::vector<int> colours(const std::vector<ColourRun>& rs) {
    std::vector<int> out;
    for (const ColourRun& r : rs)
        out.push_back(r.colour);
    return out;
}

std::vector<int> merged(const std::vector<int>& cs) {
    std::vector<int> out;
    for (int c : cs)
        if (out.empty() || out.back() != c)
            out.push_back(c);
    return out;
}

} // namespace test_support
