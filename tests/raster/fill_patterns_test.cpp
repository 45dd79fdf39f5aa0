// The predefined fill styles: each is its own pattern, and the mirrored pairs really mirror.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

#include "platform/raster/fill_patterns.h"

namespace {

using Pattern = std::array<uint8_t, 8>;

// The pattern flipped left to right.
Pattern mirrored(const Pattern& pattern) {
    Pattern flipped{};
    for (size_t row = 0; row < 8; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            // Bit n from the low end moves to n places from the high end, so 0x01 becomes 0x80 and
            // 0x11 becomes 0x88.
            if ((pattern[row] >> bit & 1) != 0)
                flipped[row] |= static_cast<uint8_t>(0x80 >> bit);
        }
    }
    return flipped;
}

bool set_at(const Pattern& pattern, int x, int y) {
    // The high bit is the leftmost pixel. Masking with 7 repeats the 8 by 8 tile, so column 8
    // reads column 0 again and callers may step past the edge.
    return (pattern[static_cast<size_t>(y & 7)] & (0x80 >> (x & 7))) != 0;
}

TEST(FillPatterns, EmptyAndSolidAreAllClearAndAllSet) {
    EXPECT_EQ(raster::predefined_pattern(0), Pattern{});
    EXPECT_EQ(raster::predefined_pattern(1),
              Pattern({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(FillPatterns, EveryStyleHasItsOwnPattern) {
    std::set<Pattern> seen;
    for (int style = 0; style <= raster::last_predefined_style; ++style) {
        // The set's insert reports false when an equal pattern is already there, so the message
        // names the later style of a duplicate pair.
        EXPECT_TRUE(seen.insert(raster::predefined_pattern(style)).second) << "style " << style;
    }
    // Pins the range at 0 to 11. The next test relies on it by taking 12 as the first style
    // outside.
    EXPECT_EQ(raster::last_predefined_style, 11);
}

TEST(FillPatterns, StylesOutsideTheRangeGiveTheSolidPattern) {
    for (const int style : {-1, 12, 1000}) {
        EXPECT_EQ(raster::predefined_pattern(style), raster::predefined_pattern(1)) << style;
    }
}

TEST(FillPatterns, BackslashStylesMirrorTheSlashStyles) {
    EXPECT_EQ(mirrored(raster::predefined_pattern(3)), raster::predefined_pattern(6));
    EXPECT_EQ(mirrored(raster::predefined_pattern(4)), raster::predefined_pattern(5));
}

TEST(FillPatterns, SlashesRiseToTheRightAndBackslashesFall) {
    // Over the repeating pattern, every set pixel of a slash continues one up and one right.
    for (const int style : {3, 4}) {
        const Pattern slash = raster::predefined_pattern(style);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (set_at(slash, x, y)) {
                    // Adding 7 to the row moves one up modulo 8, so row 3 leads to row 2 and row 0
                    // wraps to row 7.
                    EXPECT_TRUE(set_at(slash, x + 1, y + 7)) << style;
                }
            }
        }
    }
    for (const int style : {5, 6}) {
        const Pattern backslash = raster::predefined_pattern(style);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (set_at(backslash, x, y)) {
                    // One down and one right, wrapping from row 7 to row 0 and from column 7 to
                    // column 0.
                    EXPECT_TRUE(set_at(backslash, x + 1, y + 1)) << style;
                }
            }
        }
    }
}

TEST(FillPatterns, HorizontalLinesAreWholeRowsAndDotsAreSparse) {
    for (const uint8_t row : raster::predefined_pattern(2))
        EXPECT_TRUE(row == 0x00 || row == 0xFF);
    const auto count = [](const Pattern& pattern) {
        int bits = 0;
        for (const uint8_t row : pattern)
            bits += __builtin_popcount(row);
        return bits;
    };
    EXPECT_LT(count(raster::predefined_pattern(10)), count(raster::predefined_pattern(11)));
    // At most 16 of the tile's 64 pixels are set, a quarter, even in the denser of the two dot
    // styles.
    EXPECT_LE(count(raster::predefined_pattern(11)), 16);
}

} // namespace
