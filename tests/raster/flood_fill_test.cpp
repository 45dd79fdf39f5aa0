// Flood fill: what it reaches, that it stops however it paints, and that the largest screen
// and the worst mazes are safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster/primitives.h"
#include "support/canvas.h"

namespace {

using test_support::from_picture;
using test_support::picture;

TEST(FloodFill, FillsTheEnclosedRegionAndNothingBeyondItsBorder) {
    raster::Surface surface = from_picture({
        "..........", //
        ".1111111..", //
        ".1...5.1..", //
        ".1.111.1..", //
        ".1.1.1.1..", //
        ".1.111.1..", //
        ".1.....1..", //
        ".1111111..", //
        "..........", //
    });
    raster::flood_fill(surface, 2, 2, 1, raster::solid_fill(2));
    const std::vector<std::string> expected = {
        "..........", //
        ".1111111..", //
        ".1222221..", //
        ".1211121..", //
        ".121.121..", //
        ".1211121..", //
        ".1222221..", //
        ".1111111..", //
        "..........", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(FloodFill, DiagonalGapsDoNotLeak) {
    raster::Surface surface = from_picture({
        "....1...", //
        "...1....", //
        "..1.....", //
        ".1......", //
        "1.......", //
    });
    raster::flood_fill(surface, 0, 0, 1, raster::solid_fill(3));
    const std::vector<std::string> expected = {
        "33331...", //
        "3331....", //
        "331.....", //
        "31......", //
        "1.......", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(FloodFill, SeedOnTheBorderOrOffTheSurfacePaintsNothing) {
    const std::vector<std::string> start = {
        "..1..", //
        "..1..", //
        "..1..", //
    };
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 1}, {-1, 0}, {5, 0}, {0, 3}}) {
        raster::Surface surface = from_picture(start);
        raster::flood_fill(surface, x, y, 1, raster::solid_fill(4));
        EXPECT_EQ(picture(surface), start) << x << "," << y;
    }
}

TEST(FloodFill, PatternFillStopsAndLaysThePatternAtTheScreenPhase) {
    // The pattern's clear bits paint colour 0, which is what the region held to begin with.
    raster::Surface surface = from_picture({
        "1111111111", //
        "1........1", //
        "1........1", //
        "1........1", //
        "1111111111", //
    });
    raster::FillStyle stripes;
    stripes.pattern = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};
    stripes.colour = 6;
    raster::flood_fill(surface, 4, 2, 1, stripes);
    const std::vector<std::string> expected = {
        "1111111111", //
        "1.66..66.1", //
        "16..66..61", //
        "1.66..66.1", //
        "1111111111", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(FloodFill, FillInTheBorderColourStillStops) {
    raster::Surface surface = from_picture({
        "......", //
        ".1111.", //
        ".1..1.", //
        ".1111.", //
        "......", //
    });
    raster::flood_fill(surface, 2, 2, 1, raster::solid_fill(1));
    const std::vector<std::string> expected = {
        "......", //
        ".1111.", //
        ".1111.", //
        ".1111.", //
        "......", //
    };
    EXPECT_EQ(picture(surface), expected);
}

TEST(FloodFill, FillsAWholeLargeScreenQuickly) {
    raster::Surface surface;
    surface.resize(1024, 768);
    const auto start = std::chrono::steady_clock::now();
    raster::flood_fill(surface, 700, 100, 9, raster::solid_fill(4));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(surface.pixels, std::vector<uint8_t>(1024 * 768, 4));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 1000);
}

// Walls in every other column, open alternately at the bottom and the top: one path that
// turns at every wall, the worst case for a fill that follows spans.
raster::Surface serpentine(int width, int height) {
    raster::Surface surface;
    surface.resize(width, height);
    for (int x = 1; x < width; x += 2) {
        const int gap = (x / 2) % 2 == 0 ? height - 1 : 0;
        for (int y = 0; y < height; ++y) {
            if (y != gap)
                surface.row(y)[x] = 1;
        }
    }
    return surface;
}

// A horizontal spine along the top with one-pixel teeth hanging from it: as many separate
// runs per row as the width allows.
raster::Surface comb(int width, int height) {
    raster::Surface surface;
    surface.resize(width, height);
    for (int y = 1; y < height; ++y) {
        for (int x = 1; x < width; x += 2)
            surface.row(y)[x] = 1;
    }
    return surface;
}

// A perfect maze of one-pixel corridors carved by a depth-first walk in a fixed random order.
raster::Surface small_maze(int width, int height, unsigned seed) {
    raster::Surface surface;
    surface.resize(width, height);
    std::fill(surface.pixels.begin(), surface.pixels.end(), 1);
    std::mt19937 random(seed);
    std::vector<std::pair<int, int>> path{{0, 0}};
    surface.row(0)[0] = 0;
    while (!path.empty()) {
        const auto [x, y] = path.back();
        int order[4] = {0, 1, 2, 3};
        std::shuffle(std::begin(order), std::end(order), random);
        bool moved = false;
        for (const int direction : order) {
            static constexpr int dx[4] = {2, -2, 0, 0};
            static constexpr int dy[4] = {0, 0, 2, -2};
            const int nx = x + dx[direction], ny = y + dy[direction];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height || surface.row(ny)[nx] == 0)
                continue;
            surface.row(y + dy[direction] / 2)[x + dx[direction] / 2] = 0;
            surface.row(ny)[nx] = 0;
            path.emplace_back(nx, ny);
            moved = true;
            break;
        }
        if (!moved)
            path.pop_back();
    }
    // Some walls between two cells knocked out, so that the corridors meet in loops as well.
    for (int i = 0; i < width * height / 16; ++i) {
        const int x = static_cast<int>(random() % static_cast<unsigned>(width));
        const int y = static_cast<int>(random() % static_cast<unsigned>(height));
        if ((x + y) % 2 == 1)
            surface.row(y)[x] = 0;
    }
    return surface;
}

// With a stack far too small for the shape, the fill still paints the whole region and nothing
// else, as the same fill with room to spare does.
TEST(FloodFill, AFullStackStillFillsTheWholeRegion) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        for (const size_t limit : {size_t{1}, size_t{2}, size_t{3}, size_t{8}}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(limit) + " spans");
            raster::Surface roomy = small_maze(61, 47, seed);
            raster::Surface cramped = roomy;
            raster::flood_fill(roomy, 0, 0, 1, raster::solid_fill(3));
            raster::flood_fill_with_span_limit(cramped, 0, 0, 1, raster::solid_fill(3), limit);
            EXPECT_EQ(picture(cramped), picture(roomy));
            size_t open = 0;
            for (const uint8_t pixel : roomy.pixels)
                open += pixel == 0;
            EXPECT_EQ(open, size_t{0}) << "a corridor of the maze was left unpainted";
        }
    }
}

TEST(FloodFill, MazesAreFilledThroughout) {
    for (const bool is_comb : {false, true}) {
        SCOPED_TRACE(is_comb ? "comb" : "serpentine");
        raster::Surface surface = is_comb ? comb(1024, 768) : serpentine(1024, 768);
        raster::FillStyle checks;
        checks.pattern = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        checks.colour = 2;
        const auto start = std::chrono::steady_clock::now();
        raster::flood_fill(surface, 0, 0, 1, raster::solid_fill(3));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        size_t walls = 0;
        size_t filled = 0;
        for (const uint8_t pixel : surface.pixels) {
            walls += pixel == 1;
            filled += pixel == 3;
        }
        EXPECT_EQ(walls + filled, surface.pixels.size()); // no pixel left unreached
        EXPECT_GT(walls, size_t{300000});
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2000);
        // A pattern fill of the same maze paints the same places and stops too.
        raster::Surface patterned = is_comb ? comb(1024, 768) : serpentine(1024, 768);
        raster::flood_fill(patterned, 0, 0, 1, checks);
        size_t differences = 0;
        size_t set_bits = 0;
        for (size_t i = 0; i < patterned.pixels.size(); ++i) {
            const uint8_t pixel = patterned.pixels[i];
            differences += (pixel == 1) != (surface.pixels[i] == 1) || pixel == 3;
            set_bits += pixel == 2;
        }
        EXPECT_EQ(differences, size_t{0});
        EXPECT_GT(set_bits, filled / 4); // the pattern's set bits, in about half the cells
    }
}

} // namespace
