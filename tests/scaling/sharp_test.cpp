// The sharp scaler: whole multiples copy, a screen pixel blends only where a mode pixel's edge
// crosses it, the blend's rounding, black around the picture, a part scaled alone exactly as a
// whole scale writes it, and the part that a change reaches.
#include "platform/scaling/sharp.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using scaling::Rect;
using scaling::Rgba;
using scaling::Size;

constexpr Rgba black = scaling::rgba(0, 0, 0);

struct Mode {
    int width;
    int height;
    std::vector<uint8_t> numbers;
    std::array<Rgba, 256> colours{};

    scaling::Picture picture() const { return {numbers.data(), width, height, colours.data()}; }
};

// Colour n is grey n, so that a pixel's red byte tells which numbers made it.
Mode grey_mode(int width, int height) {
    Mode mode{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height), {}};
    for (int n = 0; n < 256; ++n)
        mode.colours[static_cast<size_t>(n)] = scaling::rgba(
            static_cast<uint8_t>(n), static_cast<uint8_t>(n), static_cast<uint8_t>(n));
    return mode;
}

uint8_t red(Rgba colour) {
    return static_cast<uint8_t>(std::endian::native == std::endian::little ? colour : colour >> 24);
}

std::vector<Rgba> scaled(const Mode& mode, Size screen, Rect area) {
    scaling::SharpScaler scaler;
    scaler.place(mode.width, mode.height, screen, area);
    std::vector<Rgba> out(static_cast<size_t>(screen.width) * screen.height, 0);
    scaler.scale(mode.picture(), out.data());
    return out;
}

TEST(SharpScaler, BlendRoundsEachChannelHalfUp) {
    const Rgba white = scaling::rgba(255, 255, 255);
    EXPECT_EQ(scaling::blend(black, white, 0), black);
    EXPECT_EQ(scaling::blend(black, white, 256), white);
    EXPECT_EQ(scaling::blend(black, white, 128), scaling::rgba(128, 128, 128)); // 127.5 up
    EXPECT_EQ(scaling::blend(scaling::rgba(10, 200, 0), scaling::rgba(20, 100, 255), 64),
              scaling::rgba(13, 175, 64)); // 12.5, 175, 63.75: each rounded half up
}

TEST(SharpScaler, WholeMultiplesCopyEveryModePixelAndLeaveBlackAround) {
    Mode mode = grey_mode(3, 2);
    mode.numbers = {10, 20, 30, 40, 50, 60};
    const Size screen{8, 6};
    const Rect area{1, 1, 6, 4}; // twice the mode both ways
    const std::vector<Rgba> out = scaled(mode, screen, area);
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const bool inside =
                x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
            const Rgba expected = inside ? mode.colours[mode.numbers[static_cast<size_t>(
                                               ((y - 1) / 2) * 3 + (x - 1) / 2)]]
                                         : black;
            EXPECT_EQ(out[static_cast<size_t>(y * screen.width + x)], expected) << x << "," << y;
        }
    }
}

TEST(SharpScaler, OneAndAHalfTimesBlendsTheMiddlePixelOnly) {
    // Two mode pixels on three screen pixels, through a source of four: the middle screen
    // pixel covers the edge at source pixel 2 and samples it half way (weight 128).
    Mode mode = grey_mode(2, 1);
    mode.numbers = {0, 255};
    const std::vector<Rgba> out = scaled(mode, {3, 1}, {0, 0, 3, 1});
    EXPECT_EQ(red(out[0]), 0);
    EXPECT_EQ(red(out[1]), 128);
    EXPECT_EQ(red(out[2]), 255);
}

// Where columns alternate black and white, every pixel that is neither is a blend; the mode
// pixel edge between its two sources must fall inside it. Exactly: screen pixel i of the area
// covers the source from i * SW / L to (i + 1) * SW / L, and the edge at mode column k lies at
// k * factor there.
TEST(SharpScaler, AScreenPixelBlendsOnlyWhereAModePixelsEdgeCrossesIt) {
    std::mt19937 random(2026);
    for (int trial = 0; trial < 200; ++trial) {
        const int mode_width = std::uniform_int_distribution<int>(1, 40)(random);
        const int length = std::uniform_int_distribution<int>(1, 300)(random);
        Mode mode = grey_mode(mode_width, 1);
        for (int x = 0; x < mode_width; ++x)
            mode.numbers[static_cast<size_t>(x)] = x % 2 == 0 ? 0 : 255;
        const std::vector<Rgba> out = scaled(mode, {length, 1}, {0, 0, length, 1});
        const int factor = scaling::prescale({length, 1}, mode_width, 1).width;
        const int64_t source = int64_t{mode_width} * factor;
        for (int i = 0; i < length; ++i) {
            const uint8_t value = red(out[static_cast<size_t>(i)]);
            if (value == 0 || value == 255)
                continue;
            bool crossed = false;
            for (int k = 1; k < mode_width; ++k) {
                const int64_t edge = int64_t{k} * factor * length; // in source * length units
                crossed = crossed || (edge > i * source && edge < (i + 1) * source);
            }
            EXPECT_TRUE(crossed) << mode_width << " columns on " << length << ": pixel " << i
                                 << " is " << int{value};
        }
    }
}

TEST(SharpScaler, TheSameSizeIsOneToOne) {
    Mode mode = grey_mode(5, 3);
    for (size_t i = 0; i < mode.numbers.size(); ++i)
        mode.numbers[i] = static_cast<uint8_t>(i * 17);
    const std::vector<Rgba> out = scaled(mode, {5, 3}, {0, 0, 5, 3});
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], mode.colours[mode.numbers[i]]) << i;
}

struct RescaleCase {
    int mode_width, mode_height;
    Size screen;
    Rect area;
    Rect changed;
};

// A part of the area, as a whole screen holds it, row after row.
std::vector<Rgba> part_of(const std::vector<Rgba>& screen_pixels, Size screen, Rect area,
                          Rect part) {
    std::vector<Rgba> out;
    for (int y = area.y + part.y; y < area.y + part.y + part.height; ++y) {
        const auto row = screen_pixels.begin() + static_cast<ptrdiff_t>(y) * screen.width;
        out.insert(out.end(), row + area.x + part.x, row + area.x + part.x + part.width);
    }
    return out;
}

// A part scaled alone is what the whole screen holds there: the whole area, bands of rows as
// the page puts them, and parts that start and end inside mode pixels and blends.
TEST(SharpScaler, APartAloneIsWhatTheWholeScreenHoldsThere) {
    struct PartCase {
        int mode_width, mode_height;
        Size screen;
        Rect area;
        std::vector<Rect> parts;
    };
    // clang-format off
    const PartCase cases[] = {
        {640, 480, {1920, 1080}, {240,   0, 1440, 1080}, // 2.25 times, pillar-boxed
         {{0, 0, 1440, 1080}, {0, 0, 1440, 32}, {0, 32, 1440, 32}, {0, 1056, 1440, 24},
          {301, 7, 50, 3}, {1439, 1079, 1, 1}}},
        {720, 348, { 412,  915}, {  0, 303,  412,  309}, // shrunk, letter-boxed
         {{0, 0, 412, 309}, {0, 288, 412, 21}, {5, 100, 200, 1}}},
        { 40,  25, { 100,  100}, { 10,  20,   80,   50}, // twice, boxed both ways
         {{0, 0, 80, 50}, {1, 1, 3, 3}, {79, 0, 1, 50}}},
    };
    // clang-format on
    std::mt19937 random(11);
    for (const PartCase& c : cases) {
        Mode mode = grey_mode(c.mode_width, c.mode_height);
        for (uint8_t& n : mode.numbers)
            n = static_cast<uint8_t>(random());
        const std::vector<Rgba> whole = scaled(mode, c.screen, c.area);
        scaling::SharpScaler scaler;
        scaler.place(mode.width, mode.height, c.screen, c.area);
        for (const Rect& part : c.parts) {
            std::vector<Rgba> out(static_cast<size_t>(part.width) * part.height, 0);
            scaler.scale_part(mode.picture(), part, out.data());
            EXPECT_EQ(out, part_of(whole, c.screen, c.area, part))
                << c.mode_width << "x" << c.mode_height << ", part at " << part.x << "," << part.y
                << " of " << part.width << "x" << part.height;
        }
    }
}

struct ChangeCase {
    int mode_width, mode_height;
    Size screen;
    Rect area;
    Rect changed;
};

// Where mode pixels change, the part they reach holds every screen pixel that changes, and
// scaled alone it brings the screen up to what a whole scale of the new picture gives.
TEST(SharpScaler, ThePartAChangeReachesHoldsEveryPixelThatChanges) {
    // clang-format off
    const ChangeCase cases[] = {
        {640, 480, {1920, 1080}, {240,  0, 1440, 1080}, {300, 40,  60, 12}}, // 2.25 times
        {320, 200, {1000,  700}, { 33,  0,  933,  700}, {  0,  0,   1,  1}}, // a corner
        {720, 348, { 412,  915}, {  0, 303,  412, 309}, {700, 340, 20,  8}}, // shrunk, an edge
        { 64,  48, {  64,   48}, {  0,  0,   64,   48}, { 10, 10,  5,   5}}, // one to one
    };
    // clang-format on
    std::mt19937 random(7);
    for (const ChangeCase& c : cases) {
        Mode mode = grey_mode(c.mode_width, c.mode_height);
        for (uint8_t& n : mode.numbers)
            n = static_cast<uint8_t>(random() % 4 * 80);
        const std::vector<Rgba> before = scaled(mode, c.screen, c.area);
        for (int y = c.changed.y; y < c.changed.y + c.changed.height; ++y)
            for (int x = c.changed.x; x < c.changed.x + c.changed.width; ++x)
                mode.numbers[static_cast<size_t>(y * mode.width + x)] ^= 0x55;
        const std::vector<Rgba> after = scaled(mode, c.screen, c.area);
        scaling::SharpScaler scaler;
        scaler.place(mode.width, mode.height, c.screen, c.area);
        const Rect part = scaler.reached(c.changed);
        const std::string name =
            std::to_string(c.mode_width) + "x" + std::to_string(c.mode_height) + " on " +
            std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height);
        ASSERT_GT(part.width * part.height, 0) << name;
        EXPECT_GE(part.x, 0) << name;
        EXPECT_GE(part.y, 0) << name;
        EXPECT_LE(part.x + part.width, c.area.width) << name;
        EXPECT_LE(part.y + part.height, c.area.height) << name;
        EXPECT_LT(part.width * part.height, c.area.width * c.area.height / 4) << name;
        // Every screen pixel that changed lies in the part, which scaled alone is the new
        // picture's.
        for (int y = 0; y < c.screen.height; ++y) {
            for (int x = 0; x < c.screen.width; ++x) {
                const size_t i = static_cast<size_t>(y * c.screen.width + x);
                if (before[i] == after[i])
                    continue;
                const int ax = x - c.area.x;
                const int ay = y - c.area.y;
                EXPECT_TRUE(ax >= part.x && ax < part.x + part.width && ay >= part.y &&
                            ay < part.y + part.height)
                    << name << ": " << x << "," << y << " changed outside the part";
            }
        }
        std::vector<Rgba> out(static_cast<size_t>(part.width) * part.height);
        scaler.scale_part(mode.picture(), part, out.data());
        EXPECT_EQ(out, part_of(after, c.screen, c.area, part)) << name;
    }
}

TEST(SharpScaler, NothingChangedReachesNothing) {
    scaling::SharpScaler scaler;
    scaler.place(4, 4, {8, 8}, {0, 0, 8, 8});
    EXPECT_EQ(scaler.reached({0, 0, 0, 0}), (Rect{0, 0, 0, 0}));
}

} // namespace
