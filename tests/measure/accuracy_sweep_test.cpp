// The measurement's accuracy over a wide sweep of display chains (some minutes: `make
// test-slow`): scales from 0.75 to 6, different across and down, each of the common filters,
// crops, pads and JPEG at quality 75; the linearity of captures stretched unevenly by a known
// amount; and the geometry of captures turned (up to 5 degrees), keystoned (up to 10 %), bowed
// (up to 5 %), of other modes, scaled by GStreamer and photographed, each line of its errors
// printed for the accuracy table ("accuracy NAME: ...").
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "platform/measure/measure.h"
#include "support/capture_fixtures.h"
#include "support/case_names.h"
#include "support/geometry_chain.h"

namespace {

using test_support::PrintTo;

using test_support::CaptureCase;

// Keeps the generated names and commands alive for the cases that point at them.
const char* kept(const std::string& text) {
    static std::deque<std::string> texts;
    return texts.emplace_back(text).c_str();
}

struct Filter {
    const char* name;
    const char* ffmpeg_flags;
    bool nearest;
};

// clang-format off
constexpr Filter filters[] = {
    {"nearest",  "neighbor", true},
    {"linear",   "bilinear", false},
    {"bicubic",  "bicubic",  false},
    {"lanczos",  "lanczos",  false},
};

struct Scale {
    double across, down;
};
constexpr Scale scales[] = {
    {0.75, 0.75},
    {0.75, 1.25},
    {1.5,  2.25},
    {2.5,  1.75},
    {3,    4.5},
    {6,    4},
};
// clang-format on

bool whole(double scale) {
    return scale == std::floor(scale);
}

// Every filter at every scale of the VGA card (640x480), captured edge to edge by ffmpeg.
std::vector<CaptureCase> scaled_cases() {
    std::vector<CaptureCase> cases;
    for (const Filter& filter : filters) {
        for (const Scale& scale : scales) {
            const int width = static_cast<int>(640 * scale.across);
            const int height = static_cast<int>(480 * scale.down);
            char name[64];
            std::snprintf(name, sizeof(name), "%s_%gx%g", filter.name, scale.across, scale.down);
            for (char& c : name)
                if (c == '.')
                    c = 'p';
            const std::string command = "ffmpeg -y -i {in} -vf scale=" + std::to_string(width) +
                                        ":" + std::to_string(height) +
                                        ":flags=" + filter.ffmpeg_flags + " {out}";
            // A nearest-neighbour scaler repeats every column equally only at a whole scale.
            cases.push_back({kept(name), "VGA VGAHI", kept(command), "png", 0, 0, double(width),
                             double(height), filter.nearest, !filter.nearest || whole(scale.across),
                             !filter.nearest || whole(scale.down)});
        }
    }
    return cases;
}

// clang-format off
const CaptureCase cut_cases[] = {
    // name                  mode          command                                                                                        ext    left   top    right   bottom  nearest uniform
    {"crop_all_edges",       "VGA VGAHI",  "ffmpeg -y -i {in} -vf scale=1600:1200:flags=bicubic,crop=1500:1080:37:61 {out}",             "png", -37,   -61,   1563,   1139,   false,  true, true},
    {"crop_left_top_linear", "EGA EGAHI",  "ffmpeg -y -i {in} -vf scale=1280:700:flags=bilinear,crop=1100:640:180:60 {out}",               "png", -180,  -60,   1100,   640,    false,  true, true},
    {"pad_odd",              "VGA VGAHI",  "ffmpeg -y -i {in} -vf scale=1000:750:flags=lanczos,pad=1111:801:77:33 {out}",                  "png", 77,    33,    1077,   783,    false,  true, true},
    {"pad_and_shrink",       "VGA VGAHI",  "ffmpeg -y -i {in} -vf scale=480:360:flags=lanczos,pad=640:400:80:20 {out}",                     "png", 80,    20,    560,    380,    false,  true, true},
    {"nearest_shrink_crop",  "VGA VGAHI",  "ffmpeg -y -i {in} -vf scale=560:400:flags=neighbor,crop=520:380:10:12 {out}",                   "png", -10,   -12,   550,    388,    true,   false, false},
    {"jpeg75_lanczos",       "VGA VGAHI",  "convert {in} -filter Lanczos -resize 1440x1080! -quality 75 {out}",                             "jpg", 0,     0,     1440,   1080,   false,  true, true},
    {"jpeg75_bicubic_pad",   "VGA VGAHI",  "convert {in} -filter Catrom -resize 1200x1000! -bordercolor black -border 40x24 -quality 75 {out}", "jpg", 40, 24, 1240, 1024,  false,  true, true},
    {"jpeg75_shrink",        "VGA VGAHI",  "convert {in} -filter Triangle -resize 480x360! -quality 75 {out}",                              "jpg", 0,     0,     480,    360,    false,  true, true},
    {"jpeg75_nearest_x3",    "VGA VGAHI",  "convert {in} -filter Point -resize 1920x1440! -quality 75 {out}",                               "jpg", 0,     0,     1920,   1440,   true,   true, true},
    {"magick_point_shrink",  "VGA VGAHI",  "convert {in} -filter Point -resize 560x420! {out}",                                             "png", 0,     0,     560,    420,    true,   false, false},
    {"magick_lanczos_6",     "CGA CGAC1",  "convert {in} -filter Lanczos -resize 1920x1200! {out}",                                         "png", 0,     0,     1920,   1200,   false,  true, true},
};
// clang-format on

} // namespace

namespace test_support {
void PrintTo(const CaptureCase& c, std::ostream* out);
} // namespace test_support

namespace {

class SweepCase : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(SweepCase, FindsTheCardWhereTheToolsPutIt) {
    test_support::expect_measured_truly(GetParam());
}

INSTANTIATE_TEST_SUITE_P(SweepScaled, SweepCase, ::testing::ValuesIn(scaled_cases()),
                         test_support::case_name);
INSTANTIATE_TEST_SUITE_P(SweepCut, SweepCase, ::testing::ValuesIn(cut_cases),
                         test_support::case_name);

// A capture whose left and right halves (of 320 mode columns each) were scaled by different
// factors, so that every grid line's true place is known.
struct StretchCase {
    const char* name;
    const char* filter; // ffmpeg's flags
    int left_width;     // capture pixels of the left half
    int right_width;    // of the right half
    int height;
    const char* extension;
};

// clang-format off
const StretchCase stretch_cases[] = {
    {"slight_bicubic",  "bicubic",  636, 644, 960, "png"},
    {"slight_jpeg75",   "lanczos",  636, 644, 960, "jpg"},
    {"slight_lanczos",  "lanczos",  634, 646, 960, "png"},
    {"lanczos",         "lanczos",  600, 680, 960, "png"},
    {"strong_bilinear", "bilinear", 560, 720, 720, "png"},
    {"lanczos_jpeg75",  "lanczos",  620, 660, 960, "jpg"},
};
// clang-format on

// Whether the card shows column as a line: one pixel wide, of another colour than the three
// columns on each side, which are all one colour, for at least eight rows running. The card's
// layout puts some of its grid's columns where other things cover them everywhere; and the
// border's columns at the screen's edges have nothing beyond them, so their places are the
// picture's edges rather than grid lines.
bool shown_as_line(const measure::Reference& reference, int column) {
    if (column < 3 || column + 3 >= reference.width)
        return false;
    int running = 0;
    for (int y = 0; y < reference.height; ++y) {
        const int ground = reference.at(column - 1, y);
        bool line = reference.at(column, y) != ground;
        for (int k = 1; k <= 3; ++k)
            line = line && reference.at(column - k, y) == ground &&
                   reference.at(column + k, y) == ground;
        running = line ? running + 1 : 0;
        if (running >= 8)
            return true;
    }
    return false;
}

// The true linearity: the largest distance of a grid line's true centre from the least-squares
// line through all of them, in percent of that line's extent over the picture; over the grid
// lines that the card shows.
double true_linearity_percent(const measure::Reference& reference, const StretchCase& c) {
    const int half = reference.width / 2;
    const auto place = [&](double mode) {
        return mode < half ? mode * c.left_width / half
                           : c.left_width + (mode - half) * c.right_width / half;
    };
    std::vector<int> columns;
    for (int column : reference.grid_x)
        if (shown_as_line(reference, column))
            columns.push_back(column);
    double n = 0, sm = 0, sc = 0, smm = 0, smc = 0;
    for (int column : columns) {
        const double m = column + 0.5, p = place(m);
        n += 1;
        sm += m;
        sc += p;
        smm += m * m;
        smc += m * p;
    }
    const double slope = (n * smc - sm * sc) / (n * smm - sm * sm);
    const double offset = (sc - slope * sm) / n;
    double worst = 0;
    for (int column : columns)
        worst = std::max(worst, std::fabs(place(column + 0.5) - (offset + slope * (column + 0.5))));
    return 100 * worst / (slope * reference.width);
}

void PrintTo(const StretchCase& c, std::ostream* out) {
    *out << c.name;
}

class SweepStretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(SweepStretch, LinearityIsTheKnownStretch) {
    const StretchCase& c = GetParam();
    const measure::Reference reference = test_support::reference_for("VGA VGAHI");
    const std::string h = std::to_string(c.height);
    const std::string command =
        std::string("ffmpeg -y -i {in} -filter_complex \"[0]split[a][b];[a]crop=320:480:0:0,") +
        "scale=" + std::to_string(c.left_width) + ":" + h + ":flags=" + c.filter +
        "[l];[b]crop=320:480:320:0,scale=" + std::to_string(c.right_width) + ":" + h +
        ":flags=" + c.filter + "[r];[l][r]hstack\"" +
        (std::string(c.extension) == "jpg" ? " -q:v 5" : "") + " {out}";
    const CaptureCase capture_case{c.name,
                                   "VGA VGAHI",
                                   command.c_str(),
                                   c.extension,
                                   0,
                                   0,
                                   double(c.left_width + c.right_width),
                                   double(c.height),
                                   false,
                                   true,
                                   true};
    std::string reason;
    const std::optional<measure::Capture> capture =
        measure::read_capture(test_support::make_capture(capture_case), reason);
    ASSERT_TRUE(capture) << reason;
    const measure::Report report = measure::measure_capture(*capture, reference, false);
    ASSERT_TRUE(report.found) << report.reason;
    EXPECT_NEAR(report.linearity_x_percent, true_linearity_percent(reference, c), 0.05);
    // Down, the scaling was even.
    EXPECT_LT(report.linearity_y_percent, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Sweep, SweepStretch, ::testing::ValuesIn(stretch_cases),
                         test_support::case_name);

} // namespace

// ---- geometry ----

namespace {

using test_support::GeometryCase;
using test_support::Point;

// The VGA card doubled to 1280 by 960 and padded by pad pixels of black each side.
Point doubled(Point p, double pad) {
    return {2 * p.x + pad, 2 * p.y + pad};
}

const char* doubling(int pad) {
    return kept("convert {in} -filter Lanczos -resize 1280x960! -bordercolor black -border " +
                std::to_string(pad) + " -virtual-pixel black");
}

std::string named(const char* kind, double value) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%s%g", kind, value < 0 ? "minus_" : "", std::fabs(value));
    for (char& c : name)
        if (c == '.')
            c = 'p';
    return name;
}

GeometryCase geometry_case(const std::string& name, const char* words, const std::string& command,
                           const char* extension, test_support::TrueMap truth,
                           std::function<measure::Frame()> frame, double rotation = 0.02,
                           double trapezoid = 0.1, double bow = 0.1, double edge = 0.25,
                           bool even = true, bool nearest = false, int bows = 0) {
    return {kept(name),
            words,
            kept(command),
            extension,
            std::move(truth),
            std::move(frame),
            rotation,
            trapezoid,
            bow,
            edge,
            even,
            nearest,
            bows};
}

// Turns of up to five degrees each way, by ImageMagick's SRT distortion and by ffmpeg's rotate.
std::vector<GeometryCase> turned_cases() {
    std::vector<GeometryCase> cases;
    for (const double degrees : {-5.0, -3.5, -2.0, -1.0, -0.5, -0.2, 0.2, 0.5, 1.0, 2.0, 3.5, 5.0})
        cases.push_back(geometry_case(
            named("magick_turn", degrees), "VGA VGAHI",
            std::string(doubling(64)) + " -distort SRT " + std::to_string(degrees) + " {out}",
            "png",
            [=](Point p, int, int) {
                return test_support::turned_clockwise(doubled(p, 64), degrees, {704, 544});
            },
            [=] {
                return measure::Frame::of_axes({64, 2}, {64, 2}, 640, 480, -degrees, {704, 544});
            }));
    for (const double degrees : {-4.0, -1.0, 1.5, 4.5})
        cases.push_back(geometry_case(
            named("ffmpeg_turn", degrees), "VGA VGAHI",
            "ffmpeg -y -i {in} -vf scale=1280:960:flags=lanczos,pad=1408:1088:64:64,rotate=" +
                std::to_string(degrees) + "*PI/180:ow=1408:oh=1088:c=black {out}",
            "png",
            [=](Point p, int, int) {
                return test_support::ffmpeg_turned_clockwise(doubled(p, 64), degrees, 1408, 1088,
                                                             1408, 1088);
            },
            [=] {
                return measure::Frame::of_axes({64, 2}, {64, 2}, 640, 480, -degrees,
                                               {704.5, 544.5});
            }));
    return cases;
}

// Trapezoids of up to 10 % each way: the top (or left) edge's corners moved in or out by
// ImageMagick's perspective distortion.
std::vector<GeometryCase> keystone_cases() {
    std::vector<GeometryCase> cases;
    static const double corners[8] = {64, 64, 1344, 64, 64, 1024, 1344, 1024};
    for (const double percent : {-10.0, -5.0, -2.0, 2.0, 5.0, 10.0})
        for (const bool across : {true, false}) {
            // An edge of length l shortened by 2 t against its opposite: 200 (-2 t) / (2 l - 2 t).
            const double l = across ? 1280 : 960;
            const double t = -percent * l / (200 - percent);
            std::vector<double> moved(corners, corners + 8);
            if (across) {
                moved[0] += t; // top left x
                moved[2] -= t; // top right x
            } else {
                moved[1] += t; // top left y
                moved[5] -= t; // bottom left y
            }
            std::string points;
            for (int k = 0; k < 4; ++k)
                points += std::to_string(corners[2 * k]) + "," +
                          std::to_string(corners[2 * k + 1]) + " " + std::to_string(moved[2 * k]) +
                          "," + std::to_string(moved[2 * k + 1]) + " ";
            const std::shared_ptr<std::vector<double>> to =
                std::make_shared<std::vector<double>>(moved);
            cases.push_back(geometry_case(
                named(across ? "magick_trapezoid_across" : "magick_trapezoid_down", percent),
                "VGA VGAHI",
                std::string(doubling(64)) + " -distort Perspective '" + points + "' {out}", "png",
                [=](Point p, int, int) {
                    return test_support::through_perspective(doubled(p, 64), corners, to->data());
                },
                [=] {
                    Point placed[4];
                    const Point screen[4] = {{0, 0}, {640, 0}, {0, 480}, {640, 480}};
                    for (int k = 0; k < 4; ++k)
                        placed[k] = test_support::through_perspective(doubled(screen[k], 64),
                                                                      corners, to->data());
                    return measure::Frame::through_corners(placed, 640, 480);
                }));
        }
    return cases;
}

// Bows of up to 5 % each way: a CRT's (the sides' and the top's and bottom's on their own) by
// ImageMagick's polynomial distortion, a lens's by its barrel distortion and by ffmpeg's lens
// correction.
std::vector<GeometryCase> bow_cases() {
    std::vector<GeometryCase> cases;
    struct Bow {
        double kx, ky;
    };
    // kx 0.12 bows the sides out by some 5 %, ky 0.08 the top and bottom; -0.09 and -0.06
    // bow them in by as much.
    for (const Bow bow :
         {Bow{0.02, 0}, Bow{0.06, 0}, Bow{0.12, 0}, Bow{0, 0.04}, Bow{0, 0.08}, Bow{-0.03, 0},
          Bow{-0.09, 0}, Bow{0, -0.06}, Bow{0.1, -0.06}, Bow{-0.05, 0.07}}) {
        const std::string points = test_support::polynomial_points(bow.kx, bow.ky, 1408, 1088);
        cases.push_back(geometry_case(
            named("magick_crt_bow", bow.kx) + named("_and", bow.ky), "VGA VGAHI",
            std::string(doubling(64)) + " -distort Polynomial '" + points + "' {out}", "png",
            [=](Point p, int, int) {
                return test_support::magick_bow(doubled(p, 64), bow.kx, bow.ky, 1408, 1088);
            },
            nullptr, 0.02, 0.1, 0.1, 0.25, false));
    }
    struct Barrel {
        double c;
        int pad;
    };
    for (const Barrel barrel :
         {Barrel{0.01, 64}, Barrel{0.03, 64}, Barrel{0.06, 64}, Barrel{0.1, 64}, Barrel{-0.03, 64},
          Barrel{-0.1, 200}, Barrel{-0.2, 200}, Barrel{-0.3, 300}}) {
        const int w = 1280 + 2 * barrel.pad, h = 960 + 2 * barrel.pad;
        cases.push_back(geometry_case(
            named("magick_barrel", barrel.c), "VGA VGAHI",
            std::string(doubling(barrel.pad)) + " -distort Barrel '0 0 " +
                std::to_string(barrel.c) + " " + std::to_string(1 - barrel.c) + "' {out}",
            "png",
            [=](Point p, int, int) {
                return test_support::magick_barrel(doubled(p, barrel.pad), 0, 0, barrel.c,
                                                   1 - barrel.c, w, h);
            },
            // A lens's bow of 2 % and more puts the border a third of a pixel off; one of 4 %
            // loses the sides' border (its pieces lie off the frame's first bow), and their place
            // comes from the grid's trend, some five pixels off.
            nullptr, 0.02, 0.1, 0.1,
            std::fabs(barrel.c) >= 0.2   ? 6.0
            : std::fabs(barrel.c) >= 0.1 ? 0.4
                                         : 0.25,
            false, false, barrel.c > 0 ? +1 : -1));
    }
    for (const double k1 : {-0.1, -0.04, 0.04})
        cases.push_back(geometry_case(
            named("ffmpeg_lens", k1), "VGA VGAHI",
            "ffmpeg -y -i {in} -vf scale=1280:960:flags=lanczos,pad=1408:1088:64:64,"
            "lenscorrection=k1=" +
                std::to_string(k1) + ":k2=0 {out}",
            "png",
            [=](Point p, int, int) {
                return test_support::ffmpeg_lens(doubled(p, 64), k1, 0, 1408, 1088);
            },
            nullptr, 0.02, 0.1, 0.1, 0.5, false));
    return cases;
}

// Chains of more than one step, other modes, GStreamer's scalers (no geometry at all), and
// photos of a monitor.
std::vector<GeometryCase> mixed_cases() {
    std::vector<GeometryCase> cases;
    cases.push_back(geometry_case(
        "magick_barrel_turned", "VGA VGAHI",
        std::string(doubling(64)) + " -distort Barrel '0 0 0.03 0.97' -distort SRT -2 {out}", "png",
        [](Point p, int, int) {
            return test_support::turned_clockwise(
                test_support::magick_barrel(doubled(p, 64), 0, 0, 0.03, 0.97, 1408, 1088), -2,
                {704, 544});
        },
        nullptr, 0.02, 0.1, 0.1, 0.25, false));
    // Other modes' cards, each made 1280 by 960 before it is turned.
    struct Card {
        const char* words;
        const char* mode;
        double width, height;
    };
    for (const Card card :
         {Card{"EGA EGAHI", "EGAHI", 640, 350}, Card{"CGA CGAC1", "CGAC1", 320, 200},
          Card{"HGC HGCHI", "HGCHI", 720, 348}, Card{"IBM8514 IBM8514LO", "IBM8514LO", 640, 480}})
        cases.push_back(geometry_case(
            std::string("magick_turn_2_") + card.mode, card.words,
            std::string(doubling(64)) + " -distort SRT 2 {out}", "png",
            [=](Point p, int, int) {
                return test_support::turned_clockwise(
                    {p.x * 1280 / card.width + 64, p.y * 960 / card.height + 64}, 2, {704, 544});
            },
            nullptr));
    struct Scaler {
        const char* name;
        const char* method;
        bool nearest;
    };
    for (const Scaler scaler :
         {Scaler{"nearest", "nearest-neighbour", true}, Scaler{"bilinear", "bilinear", false},
          Scaler{"four_tap", "4-tap", false}, Scaler{"lanczos", "lanczos", false}})
        cases.push_back(geometry_case(
            std::string("gstreamer_") + scaler.name, "VGA VGAHI",
            std::string("gst-launch-1.0 -q filesrc location={in} ! pngdec ! videoconvert ! "
                        "videoscale method=") +
                scaler.method +
                " ! video/x-raw,width=1440,height=1080 ! videobox top=-20 bottom=-20 left=-30 "
                "right=-30 fill=black ! videoconvert ! pngenc ! filesink location={out}",
            "png",
            [](Point p, int, int) {
                return Point{2.25 * p.x + 30, 2.25 * p.y + 20};
            },
            nullptr, 0.02, 0.1, 0.1, scaler.nearest ? 0.6 : 0.25, true, scaler.nearest));
    struct Photo {
        const char* name;
        double to[8];
        double blur;
        int quality;
    };
    static const double corners[8] = {160, 160, 1440, 160, 160, 1120, 1440, 1120};
    for (const Photo& photo :
         {Photo{"photo_left", {230, 200, 1390, 150, 190, 1150, 1420, 1090}, 1.2, 80},
          Photo{"photo_below", {150, 240, 1450, 240, 210, 1100, 1390, 1100}, 1.5, 80},
          Photo{"photo_turned", {260, 120, 1460, 200, 190, 1080, 1390, 1170}, 1.0, 70}}) {
        std::string points;
        for (int k = 0; k < 4; ++k)
            points += std::to_string(corners[2 * k]) + "," + std::to_string(corners[2 * k + 1]) +
                      " " + std::to_string(photo.to[2 * k]) + "," +
                      std::to_string(photo.to[2 * k + 1]) + " ";
        const std::shared_ptr<std::vector<double>> to =
            std::make_shared<std::vector<double>>(photo.to, photo.to + 8);
        cases.push_back(geometry_case(
            photo.name, "VGA VGAHI",
            "convert {in} -filter Lanczos -resize 1280x960! -bordercolor gray12 -border 160 "
            "-virtual-pixel background -background gray12 -distort Perspective '" +
                points + "' -blur 0x" + std::to_string(photo.blur) +
                " \\( -size 1600x1280 radial-gradient:white-gray55 \\) -compose multiply "
                "-composite -seed 7 -attenuate 0.3 +noise Gaussian -quality " +
                std::to_string(photo.quality) + " {out}",
            "jpg",
            [=](Point p, int, int) {
                return test_support::through_perspective({2 * p.x + 160, 2 * p.y + 160}, corners,
                                                         to->data());
            },
            // The photo's goals are its rotation and trapezoid; its darkened, blurred edges
            // are placed within a few pixels.
            nullptr, 0.1, 0.3, 0.1, 3.0));
    }
    return cases;
}

} // namespace

namespace {

class SweepGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(SweepGeometry, IsTheBordersTruePlace) {
    test_support::expect_true_geometry(GetParam());
}

INSTANTIATE_TEST_SUITE_P(SweepTurned, SweepGeometry, ::testing::ValuesIn(turned_cases()),
                         test_support::case_name);
INSTANTIATE_TEST_SUITE_P(SweepKeystoned, SweepGeometry, ::testing::ValuesIn(keystone_cases()),
                         test_support::case_name);
INSTANTIATE_TEST_SUITE_P(SweepBowed, SweepGeometry, ::testing::ValuesIn(bow_cases()),
                         test_support::case_name);
INSTANTIATE_TEST_SUITE_P(SweepMixed, SweepGeometry, ::testing::ValuesIn(mixed_cases()),
                         test_support::case_name);

} // namespace
