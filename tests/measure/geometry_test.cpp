// The geometry's definitions on screens placed by known maps, each figure worked out by hand;
// and the frame that carries them, through and back.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/measure/frame.h"
#include "platform/measure/geometry.h"

namespace {

using measure::Point;

constexpr int width = 640, height = 480;
const measure::Area capture{0, 0, 1000, 800};
const Point middle{500, 400};

// The screen at twice its size with its middle at the capture's, before each case moves it.
Point upright(double u, double v) {
    return {middle.x + 2 * (u - width / 2.0), middle.y + 2 * (v - height / 2.0)};
}

measure::Geometry of(Point (*screen)(double, double)) {
    return measure::geometry_of(screen, width, height, capture, middle);
}

TEST(Geometry, AnUprightScreenHasNoneAndItsPlaceAndSize) {
    const measure::Geometry g = of(upright);
    EXPECT_NEAR(g.rotation_degrees, 0, 1e-9);
    EXPECT_NEAR(g.trapezoid_top_bottom_percent, 0, 1e-9);
    EXPECT_NEAR(g.bow_left_percent, 0, 1e-9);
    EXPECT_NEAR(g.parallelogram_degrees, 0, 1e-9);
    EXPECT_NEAR(g.left, 500 - 640, 1e-9);
    EXPECT_NEAR(g.bottom, 400 + 480, 1e-9);
    EXPECT_NEAR(g.width_percent, 128, 1e-9); // 1280 of 1000
    EXPECT_NEAR(g.height_percent, 120, 1e-9);
    EXPECT_NEAR(g.centre_x_percent, 0, 1e-9);
}

// Turned by 2 degrees counter-clockwise as one looks at it: the right side goes up.
Point turned(double u, double v) {
    const Point p = upright(u, v);
    const double a = 2 * std::numbers::pi / 180;
    const double dx = p.x - middle.x, dy = p.y - middle.y;
    return {middle.x + std::cos(a) * dx + std::sin(a) * dy,
            middle.y - std::sin(a) * dx + std::cos(a) * dy};
}

TEST(Geometry, ATurnIsItsAngleAndLeavesThePictureItsExtent) {
    const measure::Geometry g = of(turned);
    EXPECT_NEAR(g.rotation_degrees, 2, 1e-9);
    EXPECT_NEAR(g.parallelogram_degrees, 0, 1e-9);
    EXPECT_NEAR(g.trapezoid_left_right_percent, 0, 1e-9);
    // Along the picture's own axes it is as wide and as high as before.
    EXPECT_NEAR(g.left, 500 - 640, 1e-9);
    EXPECT_NEAR(g.right, 500 + 640, 1e-9);
    EXPECT_NEAR(g.top, 400 - 480, 1e-9);
}

// The top edge 1100 long and the bottom 900: (1100 - 900) / 1000 = 20 %; the top edge bulges
// 11 pixels upwards at its middle over its 1100: 1 %.
Point keystoned_and_bowed(double u, double v) {
    const Point p = upright(u, v);
    const double down = v / height; // 0 at the top, 1 at the bottom
    const double half_width = 550 - 100 * down;
    const double along = u / width;
    const double bulge = v == 0 ? 11 * 4 * along * (1 - along) : 0;
    return {middle.x + (2 * along - 1) * half_width, p.y - bulge};
}

TEST(Geometry, ATrapezoidAndABowAreTheEdgesOwn) {
    const measure::Geometry g = of(keystoned_and_bowed);
    EXPECT_NEAR(g.trapezoid_top_bottom_percent, 20, 1e-9);
    EXPECT_NEAR(g.trapezoid_left_right_percent, 0, 1e-9);
    EXPECT_NEAR(g.bow_top_percent, 1, 1e-4);
    EXPECT_NEAR(g.bow_bottom_percent, 0, 1e-9);
    EXPECT_NEAR(g.bow_left_percent, 0, 1e-9);
}

// A pincushion pulls the middles of the top and bottom edges in by 4.8 pixels.
Point pinched(double u, double v) {
    Point p = upright(u, v);
    const double along = u / width;
    const double pull = 4.8 * 4 * along * (1 - along);
    if (v == 0)
        p.y += pull;
    if (v == height)
        p.y -= pull;
    return p;
}

TEST(Geometry, APincushionBowsInwards) {
    const measure::Geometry g = of(pinched);
    EXPECT_NEAR(g.bow_top_percent, -4.8 / 1280 * 100, 1e-4);
    EXPECT_NEAR(g.bow_bottom_percent, -4.8 / 1280 * 100, 1e-4);
}

// The top moved 16.8 pixels right of the bottom over the 960 between them, the sides upright:
// atan(16.8 / 960) = 1.0026 degrees.
Point leaning(double u, double v) {
    const Point p = upright(u, v);
    return {p.x + 16.8 * (0.5 - v / height), p.y};
}

TEST(Geometry, AParallelogramLeansRightWhenPositive) {
    const measure::Geometry g = of(leaning);
    EXPECT_NEAR(g.parallelogram_degrees, std::atan(16.8 / 960) * 180 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(g.rotation_degrees, 0, 1e-9);
}

Point shifted(double u, double v) {
    const Point p = upright(u, v);
    return {p.x + 10, p.y - 8};
}

TEST(Geometry, TheCentreIsInPercentOfTheArea) {
    const measure::Geometry g = of(shifted);
    EXPECT_NEAR(g.centre_x_percent, 1, 1e-9);  // 10 of 1000, to the right
    EXPECT_NEAR(g.centre_y_percent, -1, 1e-9); // 8 of 800, upwards
}

TEST(Frame, TheAxesTurnedAndBackAgain) {
    const measure::Frame frame =
        measure::Frame::of_axes({12.5, 1.75}, {-3, 2.25}, width, height, 1.5, {600, 400});
    for (const Point mode : {Point{0, 0}, Point{640, 0}, Point{320.5, 100.25}, Point{10, 470}}) {
        const Point p = frame.at(mode.x, mode.y);
        const Point back = frame.mode_of(p);
        EXPECT_NEAR(back.x, mode.x, 1e-6);
        EXPECT_NEAR(back.y, mode.y, 1e-6);
    }
    const measure::Geometry g =
        measure::geometry_of([&](double u, double v) { return frame.at(u, v); }, width, height,
                             {0, 0, 1200, 800}, {600, 400});
    EXPECT_NEAR(g.rotation_degrees, 1.5, 1e-9);
    EXPECT_NEAR(g.right - g.left, 1.75 * width, 1e-9);
    EXPECT_NEAR(g.bottom - g.top, 2.25 * height, 1e-9);
    EXPECT_FALSE(frame.upright());
    EXPECT_TRUE(measure::Frame::of_axes({12.5, 1.75}, {-3, 2.25}, width, height).upright());
}

} // namespace
