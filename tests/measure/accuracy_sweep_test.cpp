// The measurement's accuracy over a wide sweep of display chains (some minutes: `make
// test-slow`): scales from 0.75 to 6, different across and down, each of the common filters,
// crops, pads and JPEG at quality 75; and the linearity of captures stretched unevenly by a
// known amount.
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "platform/measure/measure.h"
#include "support/capture_fixtures.h"
#include "support/case_names.h"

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
