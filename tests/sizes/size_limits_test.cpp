// The sizes at which the card's 16-bit arithmetic holds, found by search: the largest widths
// and heights, the value that breaks one step beyond each, and the smallest sizes at which a
// card unit still holds a character.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/raster/devices.h"
#include "sizes/size_limits.h"

namespace {

using size_limits::accepted;
using size_limits::accepted_heights;
using size_limits::accepted_widths;
using size_limits::first_overflow;
using size_limits::first_shortfall;
using size_limits::refusal;
using size_limits::square_screen;

// The accepted widths at a fixed height, or the accepted heights at a fixed width: the range
// found, or none (lowest 0).
struct SideCase {
    bool widths; // widths at the height fixed, else heights at the width fixed
    int fixed;
    int lowest;
    int highest;
};

// clang-format off
const SideCase side_cases[] = {
    // widths at common heights
    {true,  145,  178,  3155},
    {true,  480,  188,  3564},
    {true,  1080, 188,  4297},
    {true,  1440, 188,  4737},
    {true,  2160, 188,  5617},
    {true,  3351, 188,  7073},
    {true,  3352, 188,  4095},
    {true,  6990, 4095, 4095},
    {true,  6991, 0,    0},
    {true,  144,  0,    0},
    // heights at common widths
    {false, 188,  145,  3794},
    {false, 1920, 145,  5211},
    {false, 3840, 706,  6782},
    {false, 4095, 915,  6990},
    {false, 4096, 915,  3351},
    {false, 7073, 3351, 3351},
    {false, 7074, 0,    0},
    {false, 177,  0,    0},
};
// clang-format on

TEST(SizeLimits, LargestAndSmallestSidesAtCommonSizes) {
    for (const SideCase& c : side_cases) {
        const auto range = c.widths ? accepted_widths(c.fixed) : accepted_heights(c.fixed);
        const std::string where =
            (c.widths ? "widths at height " : "heights at width ") + std::to_string(c.fixed);
        ASSERT_EQ(range.has_value(), c.lowest != 0) << where;
        if (range) {
            EXPECT_EQ(range->lowest, c.lowest) << where;
            EXPECT_EQ(range->highest, c.highest) << where;
        }
    }
}

// The search reports a range; every size inside it is accepted, so the range is whole.
TEST(SizeLimits, AcceptedWidthsFormOneUnbrokenRange) {
    for (int height : {145, 153, 154, 1080, 2160, 3351, 3352, 5000, 6990}) {
        const auto widths = accepted_widths(height);
        if (!widths)
            continue;
        for (int width = widths->lowest; width <= widths->highest; ++width)
            ASSERT_TRUE(accepted(width, height)) << width << "x" << height;
    }
}

// Every side tried in turn, the plain way: the accepted range and whether it has a gap.
struct Tried {
    std::optional<size_limits::Range> range;
    bool gap = false;
};
template <typename Accepts> Tried try_every_side(Accepts accepts) {
    Tried tried;
    for (int side = 1; side <= size_limits::largest_side; ++side) {
        if (!accepts(side))
            continue;
        if (!tried.range)
            tried.range = size_limits::Range{side, side};
        tried.gap = tried.gap || (tried.range->highest != side - 1 && tried.range->lowest != side);
        tried.range->highest = side;
    }
    return tried;
}

// The halving search against trying every side: one unbroken range and the same one, or none,
// at fixed sides spread over the whole 16-bit span and at the edges where the ranges change.
TEST(SizeLimits, TheHalvingSearchFindsWhatTryingEverySideFinds) {
    std::vector<int> sides = {1,    144,  145,  177,  178,  188,  3351,  3352,
                              4095, 4096, 6990, 6991, 7073, 7074, 32767, 32768};
    for (int side = 7; side <= size_limits::largest_side; side += 2039)
        sides.push_back(side);
    for (const int fixed : sides) {
        const Tried widths = try_every_side([&](int width) { return accepted(width, fixed); });
        const Tried heights = try_every_side([&](int height) { return accepted(fixed, height); });
        EXPECT_FALSE(widths.gap) << "height " << fixed;
        EXPECT_FALSE(heights.gap) << "width " << fixed;
        const auto fast_widths = accepted_widths(fixed);
        const auto fast_heights = accepted_heights(fixed);
        ASSERT_EQ(fast_widths.has_value(), widths.range.has_value()) << "height " << fixed;
        ASSERT_EQ(fast_heights.has_value(), heights.range.has_value()) << "width " << fixed;
        if (widths.range) {
            EXPECT_EQ(fast_widths->lowest, widths.range->lowest) << "height " << fixed;
            EXPECT_EQ(fast_widths->highest, widths.range->highest) << "height " << fixed;
        }
        if (heights.range) {
            EXPECT_EQ(fast_heights->lowest, heights.range->lowest) << "width " << fixed;
            EXPECT_EQ(fast_heights->highest, heights.range->highest) << "width " << fixed;
        }
    }
}

TEST(SizeLimits, TheModernSizesWork) {
    for (const auto& [width, height] : {std::pair{1920, 1080},
                                        {2560, 1440},
                                        {3840, 2160},
                                        {5120, 2880},
                                        {1080, 1920},
                                        {2160, 3840}})
        EXPECT_TRUE(accepted(width, height))
            << width << "x" << height << ": " << refusal(width, height);
}

struct BeyondCase {
    int width, height;
    const char* quantity; // the first value out of range
    int64_t value;
};

// One step beyond each limit, the value that leaves the 16-bit range, in the card's terms.
TEST(SizeLimits, OneStepBeyondEachLimitAValueWraps) {
    for (const BeyondCase& c : {
             BeyondCase{5618, 2160, "the vertical grid's first index 11 * (maxx - cardwidth)",
                        32769},
             BeyondCase{7074, 3351, "the vertical grid's first index 11 * (maxx - cardwidth)",
                        32769},
             BeyondCase{4100, 3352, "the large circle's horizontal radius 8 * cardwidth + 11",
                        32771},
             BeyondCase{4096, 4000, "the large circle's horizontal radius 8 * cardwidth + 11",
                        32771},
             BeyondCase{4095, 6991, "the horizontal grid's first index 9 * (maxy - cardheight)",
                        32769},
             BeyondCase{32769, 1080, "the largest x maxx", 32768},
         }) {
        const auto overflow = first_overflow(square_screen(c.width, c.height));
        ASSERT_TRUE(overflow) << c.width << "x" << c.height;
        EXPECT_EQ(overflow->quantity, c.quantity) << c.width << "x" << c.height;
        EXPECT_EQ(overflow->value, c.value) << c.width << "x" << c.height;
        EXPECT_EQ(overflow->bits, 16);
    }
}

TEST(SizeLimits, SmallSizesFailOnTheCardsOwnNeeds) {
    struct SmallCase {
        int width, height;
        const char* reason_start;
    };
    for (const SmallCase& c : {
             SmallCase{178, 144, "a card unit must hold a character cell of 8 by 8 pixels"},
             SmallCase{200, 143, "a card unit must hold a character cell of 8 by 8 pixels"},
             SmallCase{187, 180, "the corner targets' labels would begin left of the screen"},
             SmallCase{177, 145, "the corner targets' labels would begin left of the screen"},
             SmallCase{1, 1, "a card unit must hold a character cell"},
         }) {
        const auto shortfall = first_shortfall(square_screen(c.width, c.height));
        ASSERT_TRUE(shortfall) << c.width << "x" << c.height;
        EXPECT_EQ(shortfall->rfind(c.reason_start, 0), 0u) << *shortfall;
    }
    EXPECT_TRUE(accepted(178, 145));
    EXPECT_TRUE(accepted(188, 154));
}

// The limits follow the card's arithmetic for any aspect: every adapter's own mode passes.
TEST(SizeLimits, EveryClassicModeIsWithinTheLimits) {
    for (const raster::DeviceMode& mode : raster::all_modes()) {
        const size_limits::Screen screen{mode.width, mode.height, mode.colours, mode.xasp,
                                         raster::aspect_yasp};
        EXPECT_FALSE(first_overflow(screen)) << mode.mode_name;
        EXPECT_FALSE(first_shortfall(screen)) << mode.mode_name;
    }
}

TEST(SizeLimits, RefusalNamesTheValueAndTheSizesThatWork) {
    EXPECT_EQ(refusal(1920, 1080), "");
    EXPECT_EQ(refusal(5618, 2160),
              "5618x2160 is too large for the card's 16-bit arithmetic: the vertical grid's first "
              "index 11 * (maxx - cardwidth) would be 32769, beyond 32767; at height 2160 the "
              "width can be 188 to 5617, at width 5618 the height can be 2161 to 3351");
    EXPECT_EQ(refusal(100, 100),
              "100x100 is too small for the card: a card unit must hold a character cell of 8 by "
              "8 pixels, but the card would be 99 by 81 pixels, its units 4 by 4; see crtcard(1) "
              "for the sizes that work");
}

} // namespace

// The figures the manual page quotes are the searches' own results.
TEST(SizeLimits, TheHelpsFiguresAreTheSearchesResults) {
    const size_limits::Figures f = size_limits::figures();
    EXPECT_EQ(f.tallest, 3351);
    EXPECT_EQ(f.widest_at_tallest, 7073);
    EXPECT_EQ(f.widest_at_1080, 4297);
    EXPECT_EQ(f.widest_at_2160, 5617);
    EXPECT_EQ(f.wide_margin, 2979);
    EXPECT_EQ(f.narrow_widest, 4095);
    EXPECT_EQ(f.tall_margin, 3641);
    EXPECT_EQ(f.smallest_width, 178);
    EXPECT_EQ(f.smallest_height, 145);
    EXPECT_EQ(f.step_height, 154);
    EXPECT_EQ(f.step_width, 188);
    EXPECT_TRUE(accepted(f.widest_at_tallest, f.tallest));
    EXPECT_FALSE(accepted(f.widest_at_tallest + 1, f.tallest));
    EXPECT_FALSE(accepted(f.smallest_width - 1, f.smallest_height));
    EXPECT_FALSE(accepted(f.step_width - 1, f.step_height));
    EXPECT_TRUE(accepted(f.step_width - 1, f.step_height - 1));
}
