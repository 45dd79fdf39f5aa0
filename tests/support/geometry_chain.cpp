/*
 * Maps points from the card to the capture through each distortion, and checks a measured capture
 * against figures derived from such a map. Turns and perspectives have closed forms; bows, barrels
 * and lenses are defined from the capture back to its source, so they are inverted numerically.
 * The check makes the case's capture, reads and measures it, then puts the case's map through the
 * same definitions of geometry and compares the two figure by figure.
 */
#include "support/geometry_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "platform/measure/geometry.h"
#include "platform/measure/measure.h"
#include "support/capture_fixtures.h"

namespace test_support {

namespace {

constexpr double degree = std::numbers::pi / 180;

// The homography that takes four points to four others: h0 to h7 with h8 = 1, solved by
// Gaussian elimination with partial pivoting.
void homography(const double from[8], const double to[8], double h[9]) {
    double a[8][9] = {};
    for (int k = 0; k < 4; ++k) {
        const double x = from[2 * k], y = from[2 * k + 1], X = to[2 * k], Y = to[2 * k + 1];
        // Each pair of points gives two linear equations: X (h6 x + h7 y + 1) = h0 x + h1 y + h2,
        // with the terms in h6 and h7 moved to the left, and the same for Y with h3 to h5. The
        // ninth column is the right side.
        const double rows[2][9] = {{x, y, 1, 0, 0, 0, -X * x, -X * y, X},
                                   {0, 0, 0, x, y, 1, -Y * x, -Y * y, Y}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 9; ++c)
                a[2 * k + r][c] = rows[r][c];
    }
    for (int col = 0; col < 8; ++col) {
        // The swap is needed even for plain input: a first point at (0, 0) leaves a[0][0] at 0,
        // which the elimination would divide by.
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        for (int c = 0; c < 9; ++c)
            std::swap(a[col][c], a[pivot][c]);
        // Clears the column above the diagonal as well as below it, so that no back substitution
        // is needed and each unknown is its right side over its diagonal element.
        for (int r = 0; r < 8; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 9; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int k = 0; k < 8; ++k)
        h[k] = a[k][8] / a[k][k];
    h[8] = 1;
}

// The capture point whose source is p, for a distortion given as capture point to source
// point: Newton's steps from p itself.
template <typename Source> Point inverse(Point p, Source source) {
    // Starting at p suits mild distortions, where the source lies near the capture point. Each
    // step takes the slopes from differences over 1e-4 pixel and solves the two equations by
    // Cramer's rule; after 60 steps the last point is returned as it is.
    Point q = p;
    for (int step = 0; step < 60; ++step) {
        const Point s = source(q);
        const double e = 1e-4;
        const Point sx = source({q.x + e, q.y}), sy = source({q.x, q.y + e});
        const double j00 = (sx.x - s.x) / e, j01 = (sy.x - s.x) / e;
        const double j10 = (sx.y - s.y) / e, j11 = (sy.y - s.y) / e;
        const double det = j00 * j11 - j01 * j10;
        const double dx = p.x - s.x, dy = p.y - s.y;
        q.x += (dx * j11 - j01 * dy) / det;
        q.y += (j00 * dy - dx * j10) / det;
        // The error tested is the one before this step, so the point returned has had one more
        // correction.
        if (std::fabs(dx) + std::fabs(dy) < 1e-10)
            break;
    }
    return q;
}

} // namespace

Point turned_clockwise(Point p, double degrees, Point about) {
    // With y growing downwards a positive angle looks clockwise: 90 degrees about the origin takes
    // (1, 0) to (0, 1), which lies below.
    const double c = std::cos(degrees * degree), s = std::sin(degrees * degree);
    const double dx = p.x - about.x, dy = p.y - about.y;
    return {about.x + c * dx - s * dy, about.y + s * dx + c * dy};
}

Point ffmpeg_turned_clockwise(Point p, double degrees, int in_width, int in_height, int out_width,
                              int out_height) {
    // Pixel index i is coordinate i + 1/2; the filter turns index (x, y) about (w / 2, h / 2).
    const Point about{(in_width + 1) / 2.0, (in_height + 1) / 2.0};
    const Point turned = turned_clockwise(p, degrees, about);
    // The input stays in the middle of the output: from 640 to 800 wide, the turned point moves 80
    // to the right.
    return {turned.x + (out_width - in_width) / 2.0, turned.y + (out_height - in_height) / 2.0};
}

Point through_perspective(Point p, const double from[8], const double to[8]) {
    double h[9];
    homography(from, to, h);
    // The divisor varies over the picture, which is what makes a keystone; when h6 and h7 are 0 it
    // is 1 and the map is affine.
    const double d = h[6] * p.x + h[7] * p.y + 1;
    return {(h[0] * p.x + h[1] * p.y + h[2]) / d, (h[3] * p.x + h[4] * p.y + h[5]) / d};
}

namespace {

// On a 640 by 480 picture with kx = 0.03, the capture corner (640, 0) has x = 4/3 and y = -1, so
// its source lies 0.03 * 4/3 * 240 = 9.6 pixels further right, while on the middle row the shift
// is 0. A positive kx therefore leaves the right side furthest out at its middle.
Point bow_source(Point q, double kx, double ky, int width, int height) {
    const Point middle{width / 2.0, height / 2.0};
    const double unit = std::min(width, height) / 2.0;
    const double x = (q.x - middle.x) / unit, y = (q.y - middle.y) / unit;
    return {q.x + kx * x * y * y * unit, q.y + ky * y * x * x * unit};
}

} // namespace

Point magick_bow(Point p, double kx, double ky, int width, int height) {
    return inverse(p, [&](Point q) { return bow_source(q, kx, ky, width, height); });
}

std::string polynomial_points(double kx, double ky, int width, int height) {
    std::string points = "3";
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            // A five by five grid over the capture, at 0, 160, 320, 480 and 640 for a width of
            // 640. The bow's own terms are of order 3, so a polynomial of that order can reproduce
            // it up to the rounding to four decimals.
            const Point capture{width * i / 4.0, height * j / 4.0};
            const Point picture = bow_source(capture, kx, ky, width, height);
            char pair[96];
            std::snprintf(pair, sizeof pair, " %.4f,%.4f %.4f,%.4f", picture.x, picture.y,
                          capture.x, capture.y);
            points += pair;
        }
    return points;
}

Point magick_barrel(Point p, double a, double b, double c, double d, int width, int height) {
    const Point middle{width / 2.0, height / 2.0};
    const double unit = std::min(width, height) / 2.0;
    return inverse(p, [&](Point q) {
        const double x = (q.x - middle.x) / unit, y = (q.y - middle.y) / unit;
        const double r = std::hypot(x, y);
        // At r = 1 the factor is a + b + c + d, so coefficients that sum to 1 keep points at that
        // radius in place; d alone is the scale at the middle.
        const double f = ((a * r + b) * r + c) * r + d;
        return Point{middle.x + x * f * unit, middle.y + y * f * unit};
    });
}

Point ffmpeg_lens(Point p, double k1, double k2, int width, int height) {
    const Point middle{width / 2.0, height / 2.0};
    // For 640 by 480 this is 400, so the corners lie at radius 1 and the middle of the right side
    // at 0.8.
    const double unit = std::hypot(width, height) / 2.0;
    return inverse(p, [&](Point q) {
        const double x = (q.x - middle.x) / unit, y = (q.y - middle.y) / unit;
        const double r2 = x * x + y * y;
        const double f = 1 + k1 * r2 + k2 * r2 * r2;
        return Point{middle.x + x * f * unit, middle.y + y * f * unit};
    });
}

namespace {

void check_true_geometry(const GeometryCase& c, measure::Report& report);

} // namespace

// GoogleTest's ASSERT macros need a function that returns void, so the checks fill the report by
// reference and this wrapper returns it.
measure::Report expect_true_geometry(const GeometryCase& c) {
    measure::Report report;
    check_true_geometry(c, report);
    return report;
}

namespace {

void check_true_geometry(const GeometryCase& c, measure::Report& measured) {
    const measure::Reference reference = reference_for(c.words);
    const CaptureCase capture_case{c.name, c.words, c.command, c.extension, 0,   0,
                                   0,      0,       false,     true,        true};
    std::string reason;
    const std::optional<measure::Capture> capture =
        measure::read_capture(make_capture(capture_case), reason);
    ASSERT_TRUE(capture) << reason;
    const int w = capture->width, h = capture->height;
    // Stored before the assertions on it, so that the caller gets the report even when one of them
    // ends the checks.
    measured = measure::measure_capture(*capture, reference, false);
    const measure::Report& report = measured;
    ASSERT_TRUE(report.found) << report.reason;
    ASSERT_TRUE(report.has_geometry);

    // The card's picture is the mode's screen pixel for pixel.
    const auto screen = [&](double u, double v) { return c.truth({u, v}, w, h); };
    // The truth comes from the case's map and not from the capture's pixels, so an error in
    // reading the pixels shows up as a difference.
    const measure::Geometry truth =
        measure::geometry_of(screen, reference.width, reference.height,
                             {0, 0, double(w), double(h)}, {w / 2.0, h / 2.0});
    const measure::Geometry& g = report.geometry;
    const double bow_error = std::max({std::fabs(g.bow_top_percent - truth.bow_top_percent),
                                       std::fabs(g.bow_bottom_percent - truth.bow_bottom_percent),
                                       std::fabs(g.bow_left_percent - truth.bow_left_percent),
                                       std::fabs(g.bow_right_percent - truth.bow_right_percent)});
    const double trapezoid_error =
        std::max(std::fabs(g.trapezoid_top_bottom_percent - truth.trapezoid_top_bottom_percent),
                 std::fabs(g.trapezoid_left_right_percent - truth.trapezoid_left_right_percent));
    const double edge_error =
        std::max({std::fabs(report.left - truth.left), std::fabs(report.right - truth.right),
                  std::fabs(report.top - truth.top), std::fabs(report.bottom - truth.bottom)});
    // Printed before the comparisons, with the worst error of each group, so that a case out of
    // tolerance still has its line.
    std::printf("accuracy %s: rotation %.3f (error %.4f) deg, trapezoid %.2f %.2f (error %.3f) %%, "
                "bow %.2f %.2f %.2f %.2f (error %.3f) %%, edges error %.3f px\n",
                c.name, truth.rotation_degrees,
                std::fabs(g.rotation_degrees - truth.rotation_degrees),
                truth.trapezoid_top_bottom_percent, truth.trapezoid_left_right_percent,
                trapezoid_error, truth.bow_top_percent, truth.bow_bottom_percent,
                truth.bow_left_percent, truth.bow_right_percent, bow_error, edge_error);
    EXPECT_NEAR(g.rotation_degrees, truth.rotation_degrees, c.rotation_tolerance);
    EXPECT_NEAR(g.parallelogram_degrees, truth.parallelogram_degrees, c.rotation_tolerance);
    EXPECT_NEAR(g.trapezoid_top_bottom_percent, truth.trapezoid_top_bottom_percent,
                c.trapezoid_tolerance);
    EXPECT_NEAR(g.trapezoid_left_right_percent, truth.trapezoid_left_right_percent,
                c.trapezoid_tolerance);
    EXPECT_NEAR(g.bow_top_percent, truth.bow_top_percent, c.bow_tolerance);
    EXPECT_NEAR(g.bow_bottom_percent, truth.bow_bottom_percent, c.bow_tolerance);
    EXPECT_NEAR(g.bow_left_percent, truth.bow_left_percent, c.bow_tolerance);
    EXPECT_NEAR(g.bow_right_percent, truth.bow_right_percent, c.bow_tolerance);

    // A barrel bows outwards, a pincushion inwards: the signs as the tools name them.
    if (c.bows != 0) {
        // With bows = -1 a figure of -0.8 becomes 0.8 and passes, while 0.8 becomes -0.8 and
        // fails. The bound of 0.1 also refuses an edge measured as straight.
        for (const double bow :
             {g.bow_top_percent, g.bow_bottom_percent, g.bow_left_percent, g.bow_right_percent})
            EXPECT_GT(c.bows * bow, 0.1) << "bowed the wrong way";
    }

    // The earlier figures, read with the geometry taken out.
    EXPECT_NEAR(report.left, truth.left, c.edge_tolerance);
    EXPECT_NEAR(report.right, truth.right, c.edge_tolerance);
    EXPECT_NEAR(report.top, truth.top, c.edge_tolerance);
    EXPECT_NEAR(report.bottom, truth.bottom, c.edge_tolerance);
    const double scale_x = (truth.right - truth.left) / reference.width;
    const double scale_y = (truth.bottom - truth.top) / reference.height;
    // The scale and aspect as closely as the edges allow, a tenth of a percent at least.
    const double scale_tolerance =
        std::max(0.001, 2 * c.edge_tolerance / (truth.bottom - truth.top));
    // The two edges may each be off by the tolerance in opposite directions, hence the factor 2
    // above: 0.5 pixels on a picture 800 high allows 1 / 800 = 0.00125.
    EXPECT_NEAR(report.scale_x / scale_x, 1, scale_tolerance);
    EXPECT_NEAR(report.scale_y / scale_y, 1, scale_tolerance);
    // Both scales enter the ratio, so its tolerance is twice theirs, times 100 for percent: 0.001
    // becomes 0.2 %.
    EXPECT_NEAR(
        report.aspect_error_percent,
        100 *
            (scale_x * reference.width / (scale_y * reference.height) / report.aspect_intended - 1),
        200 * scale_tolerance);
    // The mode pixels along the screen's middle row and column whose middles are outside.
    const auto outside = [&](Point p) { return p.x < 0 || p.y < 0 || p.x > w || p.y > h; };
    // Left, top, right, bottom. A pixel counts towards the side whose half of the screen it is in:
    // of 640 columns, 0 to 319 go to the left and the others to the right.
    int crop[4] = {};
    for (int x = 0; x < reference.width; ++x)
        if (outside(screen(x + 0.5, reference.height / 2.0)))
            ++crop[x < reference.width / 2 ? 0 : 2];
    for (int y = 0; y < reference.height; ++y)
        if (outside(screen(reference.width / 2.0, y + 0.5)))
            ++crop[y < reference.height / 2 ? 1 : 3];
    EXPECT_EQ(report.crop_left, crop[0]);
    EXPECT_EQ(report.crop_top, crop[1]);
    EXPECT_EQ(report.crop_right, crop[2]);
    EXPECT_EQ(report.crop_bottom, crop[3]);
    if (!c.nearest) {
        EXPECT_TRUE(report.uniform_x && report.uniform_y);
    }
    if (c.even) {
        EXPECT_LT(report.linearity_x_percent, 0.05);
        EXPECT_LT(report.linearity_y_percent, 0.05);
    }
    if (c.frame != nullptr) {
        // Measures the same pixels again in the true frame, so that the comparison shows what the
        // estimated frame alone costs the contrasts.
        const measure::Report truly =
            measure::measure_in_frame(*capture, reference, c.frame(), false);
        EXPECT_EQ(report.resolved, truly.resolved);
        // The loop indexes both lists by the length of one, so unequal lengths must stop here.
        ASSERT_EQ(report.sharpness.size(), truly.sharpness.size());
        for (size_t i = 0; i < truly.sharpness.size(); ++i)
            EXPECT_NEAR(report.sharpness[i], truly.sharpness[i], 0.05) << "field " << i;
    }
}

} // namespace

} // namespace test_support
