// The picture's place on a screen: sizes, letter-boxing, the whole-number pre-scale and which
// modes go on a 4:3 area.
#include "platform/scaling/layout.h"

#include <gtest/gtest.h>

namespace {

using scaling::Rect;
using scaling::Size;

struct SizeCase {
    int mode_width, mode_height;
    bool aspect;
    int scale;
    Size expected;
};

TEST(WindowScaling, PictureSizeIsFourByThreeOrSquarePixels) {
    // clang-format off
    const SizeCase cases[] = {
        {640,  480, true,  1, { 640,  480}},
        {320,  200, true,  3, { 960,  720}},
        {640,  350, true,  2, {1280,  960}},
        {720,  348, true,  1, { 720,  540}},
        {1024, 768, true,  1, {1024,  768}},
        {320,  200, false, 3, { 960,  600}},
        {720,  348, false, 2, {1440,  696}},
    };
    // clang-format on
    for (const SizeCase& c : cases)
        EXPECT_EQ(scaling::picture_size(c.mode_width, c.mode_height, c.aspect, c.scale), c.expected)
            << c.mode_width << "x" << c.mode_height << " aspect " << c.aspect << " scale "
            << c.scale;
}

struct DefaultCase {
    int mode_width, mode_height;
    bool aspect;
    scaling::Room room;
    Size expected;
};

// Rooms without a window manager: the work area is the whole display, with no frame.
constexpr scaling::Room bare(int width, int height) {
    return {{width, height}, {0, 0}, height};
}

TEST(WindowScaling, DefaultSizeIsTheLargestWholeMultipleOfTheModesHeightThatFits) {
    // clang-format off
    const DefaultCase cases[] = {
        {640,  480, true,  bare(1920, 1080),                    {1280,  960}}, // 960 <= 972
        {640,  350, true,  bare(1920, 1080),                    { 933,  700}}, // 1050 > 972
        {720,  348, true,  bare(1920, 1080),                    { 928,  696}},
        {320,  200, true,  bare(1920, 1080),                    {1067,  800}},
        {320,  200, true,  bare(1280, 1024),                    {1067,  800}}, // 1000 > 921
        {640,  400, true,  bare(1920, 1080),                    {1067,  800}},
        {720,  348, true,  bare(2560, 1440),                    {1392, 1044}},
        {640,  480, true,  bare(1024,  768),                    { 640,  480}},
        {320,  200, true,  bare(1024,  768),                    { 800,  600}},
        // A panel of 60 pixels: the work area, not the display, holds the window.
        {640,  480, true,  {{1920, 1020}, {0,  0}, 1080},       {1280,  960}},
        {640,  480, true,  {{1920,  950}, {0,  0}, 1080},       { 640,  480}},
        // The frame's title bar and borders count against the work area.
        {640,  480, true,  {{1920, 1040}, {10, 70}, 1080},      {1280,  960}}, // 1030 <= 1040
        {640,  480, true,  {{1920, 1040}, {10, 90}, 1080},      { 640,  480}}, // 1050 > 1040
        {320,  200, true,  {{1270, 1024}, {10, 30}, 1024},      {1067,  800}}, // 1077 <= 1270
        {320,  200, true,  {{1070, 1024}, {10, 30}, 1024},      { 800,  600}}, // 1077 > 1070
        // The 4:3 width rounded to the nearest pixel: 4 * 800 / 3 = 1066.7, 4 * 350 / 3 = 466.7.
        {640,  200, true,  bare(1280, 1024),                    {1067,  800}},
        {640,  350, true,  bare( 640,  400),                    { 467,  350}},
        // Square pixels: whole multiples both ways.
        {640,  480, false, bare(1920, 1080),                    {1280,  960}},
        {640,  480, false, bare(1920, 1200),                    {1280,  960}}, // 1440 > 1080
        {320,  200, false, bare(1280, 1024),                    {1280,  800}},
        {320,  200, false, bare(1024, 1080),                    { 960,  600}}, // 1280 is wider
        {1024, 768, false, bare(1280, 1024),                    {1024,  768}},
        {1024, 768, false, bare( 800,  600),                    {1024,  768}}, // never below 1
    };
    // clang-format on
    for (const DefaultCase& c : cases)
        EXPECT_EQ(scaling::default_size(c.mode_width, c.mode_height, c.aspect, c.room),
                  c.expected)
            << c.mode_width << "x" << c.mode_height << " in " << c.room.work_area.width << "x"
            << c.room.work_area.height << " with a frame of " << c.room.frame.width << "x"
            << c.room.frame.height << " on a display " << c.room.display_height << " high";
}

struct RectCase {
    Size output;
    int mode_width, mode_height;
    bool aspect;
    Rect expected;
};

TEST(WindowScaling, PictureIsCentredWithItsShapeAndBlackAround) {
    // clang-format off
    const RectCase cases[] = {
        {{ 640,  480}, 640, 480, true,  {  0,   0,  640,  480}},
        {{1920, 1080}, 640, 350, true,  {240,   0, 1440, 1080}}, // pillar-box
        {{1280, 1024}, 720, 348, true,  {  0,  32, 1280,  960}}, // letter-box
        {{1001,  700}, 320, 200, true,  { 34,   0,  933,  700}},
        {{1920, 1080}, 320, 200, false, {  96,  0, 1728, 1080}},
    };
    // clang-format on
    for (const RectCase& c : cases)
        EXPECT_EQ(scaling::picture_rect(c.output, c.mode_width, c.mode_height, c.aspect),
                  c.expected)
            << c.output.width << "x" << c.output.height << " for " << c.mode_width << "x"
            << c.mode_height;
}

TEST(WindowScaling, PrescaleIsTheSmallestWholeMultipleThatReachesThePicture) {
    EXPECT_EQ(scaling::prescale({960, 720}, 320, 200), (Size{3, 4}));
    EXPECT_EQ(scaling::prescale({1440, 1080}, 640, 350), (Size{3, 4}));
    EXPECT_EQ(scaling::prescale({933, 700}, 640, 350), (Size{2, 2}));
    EXPECT_EQ(scaling::prescale({640, 480}, 640, 350), (Size{1, 2}));
    // Whole multiples are met exactly: nothing is left for the smooth step.
    EXPECT_EQ(scaling::prescale({1280, 960}, 640, 480), (Size{2, 2}));
    // Smaller than the mode: no pre-scale, the smooth step shrinks it.
    EXPECT_EQ(scaling::prescale({300, 200}, 640, 480), (Size{1, 1}));
    // No larger than the renderer's textures can be.
    EXPECT_EQ(scaling::prescale({3840, 2160}, 320, 200, {2048, 2048}), (Size{6, 10}));
    EXPECT_EQ(scaling::prescale({3840, 2160}, 320, 200, {200, 100}), (Size{1, 1}));
}

struct AreaCase {
    Size output;
    int mode_width, mode_height, xasp;
    scaling::Showing showing;
    Rect expected;
};

TEST(ScreenLayout, OnlyModesOfNonSquarePixelsGoOnAFourByThreeArea) {
    // clang-format off
    const AreaCase cases[] = {
        {{1920, 1080},  640,  350,  7750, {true,  false}, {240,   0, 1440, 1080}}, // EGAHI, 4:3
        {{1920, 1080},  640,  350,  7750, {false, false}, {  0,  15, 1920, 1050}}, // square
        {{1920, 1080}, 1280, 1024, 10000, {true,  false}, {285,   0, 1350, 1080}}, // its own 5:4
        {{1920, 1080},  640,  480, 10000, {true,  true},  {320,  60, 1280,  960}}, // native: 2x
    };
    // clang-format on
    for (const AreaCase& c : cases)
        EXPECT_EQ(
            scaling::picture_area(c.output, c.mode_width, c.mode_height, c.xasp, 10000, c.showing),
            c.expected)
            << c.mode_width << "x" << c.mode_height << " aspect " << c.showing.aspect << " native "
            << c.showing.native;
}

} // namespace
