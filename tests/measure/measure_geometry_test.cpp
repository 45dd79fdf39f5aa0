// The geometry of captures turned, keystoned and bowed by ImageMagick, ffmpeg and GStreamer,
// against the border's true place (support/geometry_chain.h); a few chains here, the rest in
// the sweep (accuracy_sweep_test.cpp).
#include <string>

#include <gtest/gtest.h>

#include "support/case_names.h"
#include "support/geometry_chain.h"

namespace {

using test_support::GeometryCase;
using test_support::Point;

// The VGA card at twice its size with a black border of 64 pixels: 1408 by 1088.
Point doubled_and_padded(Point p) {
    return {2 * p.x + 64, 2 * p.y + 64};
}

// The corners of that picture, and where a keystone and a photo put them.
constexpr double corners[8] = {64, 64, 1344, 64, 64, 1024, 1344, 1024};
constexpr double keystoned[8] = {102, 64, 1306, 64, 64, 1024, 1344, 1024};
constexpr double photo_corners[8] = {160, 160, 1440, 160, 160, 1120, 1440, 1120};
constexpr double photographed[8] = {230, 200, 1390, 150, 190, 1150, 1420, 1090};

// The frame of the card at scale times its size, shifted by offset, through a perspective.
measure::Frame true_frame(const double* from, const double* to, double offset, double scale) {
    Point placed[4];
    const Point screen[4] = {{0, 0}, {640, 0}, {0, 480}, {640, 480}};
    for (int k = 0; k < 4; ++k)
        placed[k] = test_support::through_perspective(
            {offset + scale * screen[k].x, offset + scale * screen[k].y}, from, to);
    return measure::Frame::through_corners(placed, 640, 480);
}

// clang-format off
const GeometryCase geometry_cases[] = {
    {"magick_turned_3", "VGA VGAHI",
     "convert {in} -filter Lanczos -resize 1280x960! -bordercolor black -border 64 -virtual-pixel black -distort SRT 3 {out}", "png",
     [](Point p, int, int) { return test_support::turned_clockwise(doubled_and_padded(p), 3, {704, 544}); },
     [] { return measure::Frame::of_axes({64, 2}, {64, 2}, 640, 480, -3, {704, 544}); },
     0.02, 0.1, 0.1, 0.25, true},
    // The first case the measurement could not read: turned by 0.7 degrees, the canvas grown.
    {"magick_rotate_0p7", "VGA VGAHI",
     "convert {in} -filter Lanczos -resize 1280x960! -background black -rotate 0.7 {out}", "png",
     [](Point p, int w, int h) {
         const Point turned = test_support::turned_clockwise({2 * p.x, 2 * p.y}, 0.7, {640, 480});
         return Point{turned.x + (w - 1280) / 2.0, turned.y + (h - 960) / 2.0};
     },
     nullptr, 0.02, 0.1, 0.1, 0.25, true},
    {"ffmpeg_rotate_2", "VGA VGAHI",
     "ffmpeg -y -i {in} -vf scale=1280:960:flags=lanczos,pad=1408:1088:64:64,rotate=2*PI/180:ow=1408:oh=1088:c=black {out}", "png",
     [](Point p, int, int) { return test_support::ffmpeg_turned_clockwise(doubled_and_padded(p), 2, 1408, 1088, 1408, 1088); },
     [] { return measure::Frame::of_axes({64, 2}, {64, 2}, 640, 480, -2, {704.5, 544.5}); }, 0.02, 0.1, 0.1, 0.25, true},
    {"magick_keystone_6", "VGA VGAHI",
     "convert {in} -filter Lanczos -resize 1280x960! -bordercolor black -border 64 -virtual-pixel black -distort Perspective '64,64 102,64 1344,64 1306,64 64,1024 64,1024 1344,1024 1344,1024' {out}", "png",
     [](Point p, int, int) { return test_support::through_perspective(doubled_and_padded(p), corners, keystoned); },
     [] { return true_frame(corners, keystoned, 64, 2); }, 0.02, 0.1, 0.1, 0.25, true},
    {"magick_barrel", "VGA VGAHI",
     "convert {in} -filter Lanczos -resize 1280x960! -bordercolor black -border 64 -virtual-pixel black -distort Barrel '0 0 0.03 0.97' {out}", "png",
     [](Point p, int, int) { return test_support::magick_barrel(doubled_and_padded(p), 0, 0, 0.03, 0.97, 1408, 1088); },
     nullptr, 0.02, 0.1, 0.1, 0.25, false, false, +1},
    {"magick_pincushion", "VGA VGAHI",
     "convert {in} -filter Lanczos -resize 1280x960! -bordercolor black -border 64 -virtual-pixel black -distort Barrel '0 0 -0.03 1.03' {out}", "png",
     [](Point p, int, int) { return test_support::magick_barrel(doubled_and_padded(p), 0, 0, -0.03, 1.03, 1408, 1088); },
     nullptr, 0.02, 0.1, 0.1, 0.25, false, false, -1},
    // A screen's own picture scaled and framed by GStreamer: no geometry at all.
    {"gstreamer_lanczos_boxed", "VGA VGAHI",
     "gst-launch-1.0 -q filesrc location={in} ! pngdec ! videoconvert ! videoscale method=lanczos ! video/x-raw,width=1280,height=960 ! videobox top=-40 bottom=-40 left=-64 right=-64 fill=black ! videoconvert ! pngenc ! filesink location={out}", "png",
     [](Point p, int, int) { return Point{2 * p.x + 64, 2 * p.y + 40}; },
     [] { return measure::Frame::of_axes({64, 2}, {40, 2}, 640, 480); }, 0.02, 0.1, 0.1, 0.25, true},
    // A photo of a monitor: seen at an angle, a little out of focus, noisy, darker towards the
    // corners, and saved as a JPEG of quality 80.
    {"photo", "VGA VGAHI",
     "convert {in} -filter Lanczos -resize 1280x960! -bordercolor gray12 -border 160 -virtual-pixel background -background gray12 "
     "-distort Perspective '160,160 230,200 1440,160 1390,150 160,1120 190,1150 1440,1120 1420,1090' -blur 0x1.2 "
     "\\( -size 1600x1280 radial-gradient:white-gray55 \\) -compose multiply -composite -seed 7 -attenuate 0.3 +noise Gaussian -quality 80 {out}", "jpg",
     [](Point p, int, int) { return test_support::through_perspective({2 * p.x + 160, 2 * p.y + 160}, photo_corners, photographed); },
     [] { return true_frame(photo_corners, photographed, 160, 2); }, 0.1, 0.3, 0.1, 1.0, true},
};
// clang-format on

} // namespace

namespace {

using test_support::PrintTo;

class MeasureGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(MeasureGeometry, IsTheBordersTruePlace) {
    const measure::Report report = test_support::expect_true_geometry(GetParam());
    // A photo's centre and size are the bright area's around the screen, and said so.
    if (std::string(GetParam().name) == "photo") {
        EXPECT_EQ(report.size_of, "bright area");
        EXPECT_NEAR(report.geometry.width_percent, 100, 2);
        EXPECT_NEAR(report.geometry.height_percent, 100, 2);
    } else {
        EXPECT_EQ(report.size_of, "capture");
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, MeasureGeometry, testing::ValuesIn(geometry_cases),
                         test_support::case_name);

} // namespace
