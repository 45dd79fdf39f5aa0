// The icon drawn for each small size: its border, grid, circle and band where they belong, in
// whole pixels but for the circle's edge, and the same on both sides of the middle.
#include "platform/sdl/icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using raster::Rgb;

constexpr Rgb white{255, 255, 255};
constexpr Rgb dark_grey{85, 85, 85};

// What each size holds: the grid's lines (columns and rows alike, the border's included), the
// rows of the band, the border's thickness, and the circle's ring about the middle.
struct IconCase {
    int size;
    std::vector<int> lines;
    int band_top, band_bottom; // the band's first and last row
    int border;
    double outer_radius, ring; // in pixels
};

void PrintTo(const IconCase& c, std::ostream* out) {
    *out << c.size << "x" << c.size;
}

class DrawnIcon : public testing::TestWithParam<IconCase> {
  protected:
    void SetUp() override { pixels = sdl::icon::draw(c.size); }
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * c.size + x]; }
    bool in_border(int x, int y) const {
        return std::min({x, y, c.size - 1 - x, c.size - 1 - y}) < c.border;
    }
    bool in_band(int y) const { return y >= c.band_top && y <= c.band_bottom; }
    bool on_line(int at) const {
        return std::find(c.lines.begin(), c.lines.end(), at) != c.lines.end();
    }
    // How far the pixel's middle is from the icon's.
    double distance(int x, int y) const {
        return std::hypot(x + 0.5 - c.size / 2.0, y + 0.5 - c.size / 2.0);
    }
    const IconCase& c = GetParam();
    std::vector<Rgb> pixels;
};

TEST_P(DrawnIcon, HasAWhiteBorderOnItsOutermostPixels) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(c.size * c.size));
    for (int y = 0; y < c.size; ++y)
        for (int x = 0; x < c.size; ++x)
            if (in_border(x, y)) {
                ASSERT_EQ(at(x, y), white) << x << ", " << y;
            }
}

// Away from the circle's edge every pixel outside the band is white on a grid line and dark
// grey between them; where the edge passes, a blend of that and white.
TEST_P(DrawnIcon, HasACrispGridAndACircleWhoseEdgeAloneIsBlended) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(c.size * c.size));
    const double half_diagonal = std::sqrt(0.5);
    int on_ring = 0;
    for (int y = 0; y < c.size; ++y) {
        for (int x = 0; x < c.size; ++x) {
            if (in_border(x, y) || in_band(y))
                continue;
            const Rgb ground = on_line(x) || on_line(y) ? white : dark_grey;
            const Rgb seen = at(x, y);
            const double d = distance(x, y);
            const double inner = c.outer_radius - c.ring;
            if (d + half_diagonal <= inner || d - half_diagonal >= c.outer_radius) {
                ASSERT_EQ(seen, ground) << x << ", " << y;
            } else if (d - half_diagonal >= inner && d + half_diagonal <= c.outer_radius) {
                ASSERT_EQ(seen, white) << x << ", " << y << " on the ring";
                ++on_ring;
            } else {
                ASSERT_TRUE(seen.r >= ground.r && seen.r == seen.g && seen.g == seen.b)
                    << x << ", " << y << " is no blend of its ground and white";
            }
        }
    }
    // The ring holds whole white pixels where it is thick enough for them.
    if (c.ring >= 2) {
        EXPECT_GT(on_ring, 0);
    }
}

// The band of colour steps fills the middle row of grid cells from border to border.
TEST_P(DrawnIcon, HasTheColourStepsAcrossTheMiddle) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(c.size * c.size));
    const std::vector<Rgb> steps = {{255, 255, 85}, {255, 85, 255}, {255, 85, 85},
                                    {85, 255, 255}, {85, 255, 85},  {85, 85, 255}};
    for (int y = c.band_top; y <= c.band_bottom; ++y) {
        std::vector<Rgb> seen;
        for (int x = c.border; x < c.size - c.border; ++x)
            if (seen.empty() || seen.back() != at(x, y))
                seen.push_back(at(x, y));
        EXPECT_EQ(seen, steps) << "row " << y;
    }
    EXPECT_NE(at(c.size / 2, c.band_top - 1), at(c.size / 2, c.band_top));
    EXPECT_NE(at(c.size / 2, c.band_bottom + 1), at(c.size / 2, c.band_bottom));
}

// Top and bottom are mirror images, and so are left and right but for the band's colours.
TEST_P(DrawnIcon, IsTheSameOnBothSidesOfTheMiddle) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(c.size * c.size));
    for (int y = 0; y < c.size; ++y) {
        for (int x = 0; x < c.size; ++x) {
            ASSERT_EQ(at(x, y), at(x, c.size - 1 - y)) << x << ", " << y;
            if (!in_band(y)) {
                ASSERT_EQ(at(x, y), at(c.size - 1 - x, y)) << x << ", " << y;
            }
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, DrawnIcon, testing::Values(
    IconCase{16, {0, 5, 10, 15},                  6, 9,   1, 6.4,  1.6},
    IconCase{32, {0, 6, 12, 19, 25, 31},          13, 18, 1, 12.8, 2.4},
    IconCase{48, {0, 7, 13, 20, 27, 34, 40, 47},  21, 26, 2, 19.2, 3.2}),
    [](const testing::TestParamInfo<IconCase>& info) {
        return std::to_string(info.param.size);
    });
// clang-format on

TEST(Icon, IsDrawnOnlyAtTheSmallSizes) {
    EXPECT_TRUE(sdl::icon::draw(sdl::icon::smallest - 1).empty());
    EXPECT_TRUE(sdl::icon::draw(sdl::icon::largest_drawn + 1).empty());
    EXPECT_EQ(sdl::icon::draw(24).size(), 24u * 24u);
}

} // namespace
