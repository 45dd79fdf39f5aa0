// The window's geometry: sizes, letter-boxing and the whole-number pre-scale.
#include "platform/sdl/scaling.h"

#include <gtest/gtest.h>

namespace {

using sdl::scaling::Rect;
using sdl::scaling::Size;

// One row of the size table: a mode, the aspect flag and a whole scale go in, and the picture's
// size in screen pixels comes out.
struct SizeCase {
    int mode_width, mode_height;
    // True gives a 4:3 picture whatever the mode's height; false keeps the mode's pixels square.
    bool aspect;
    int scale;
    Size expected;
};

// The width is the mode's times the scale in every row. With the aspect on, the height is three
// quarters of that width: 320 * 3 = 960 gives 720, not 200 * 3 = 600.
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
        EXPECT_EQ(sdl::scaling::picture_size(c.mode_width, c.mode_height, c.aspect, c.scale),
                  c.expected)
            << c.mode_width << "x" << c.mode_height << " aspect " << c.aspect << " scale "
            << c.scale;
}

struct DefaultCase {
    int mode_width, mode_height;
    bool aspect;
    // Only the desktop's height is passed, so its width can't limit the scale.
    int desktop_height;
    int expected_scale;
};

TEST(WindowScaling, DefaultScaleIsTheLargestWithinThreeQuartersOfTheDesktop) {
    // clang-format off
    const DefaultCase cases[] = {
        {640, 480, true,  1024, 1}, // 960 > 768
        {640, 480, true,  1280, 2}, // 960 = 960
        {640, 480, true,  1279, 1},
        {320, 200, true,  1024, 3}, // 720 <= 768 < 960
        {320, 200, false, 1024, 3}, // 600 <= 768 < 800
        {720, 348, true,  2160, 3}, // 1620 = 1620
        {640, 480, true,   400, 1}, // never below 1
    };
    // clang-format on
    for (const DefaultCase& c : cases)
        EXPECT_EQ(
            sdl::scaling::default_scale(c.mode_width, c.mode_height, c.aspect, c.desktop_height),
            c.expected_scale)
            << c.mode_width << "x" << c.mode_height << " on " << c.desktop_height;
}

struct RectCase {
    Size output;
    int mode_width, mode_height;
    bool aspect;
    // In the order x, y, width, height, with x and y the bars' thickness at the left and top.
    Rect expected;
};

// The tighter side sets the size and the rest is halved: 700 rows allow 933.33 columns, cut to
// 933, and (1001 - 933) / 2 = 34.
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
        EXPECT_EQ(sdl::scaling::picture_rect(c.output, c.mode_width, c.mode_height, c.aspect),
                  c.expected)
            << c.output.width << "x" << c.output.height << " for " << c.mode_width << "x"
            << c.mode_height;
}

TEST(WindowScaling, PrescaleIsTheLargestWholeMultipleThatFits) {
    EXPECT_EQ(sdl::scaling::prescale({960, 720}, 320, 200), (Size{3, 3}));
    // Each axis is divided and rounded down by itself: 1440 / 640 = 2.25 gives 2, while 1080 / 350
    // = 3.09 gives 3.
    EXPECT_EQ(sdl::scaling::prescale({1440, 1080}, 640, 350), (Size{2, 3}));
    EXPECT_EQ(sdl::scaling::prescale({640, 480}, 640, 350), (Size{1, 1}));
    EXPECT_EQ(sdl::scaling::prescale({1280, 960}, 640, 480), (Size{2, 2}));
    // Smaller than the mode: no pre-scale, the smooth step shrinks it.
    EXPECT_EQ(sdl::scaling::prescale({300, 200}, 640, 480), (Size{1, 1}));
}

} // namespace
