// The measurement against captures made with ffmpeg and ImageMagick from the card's own
// pictures, each with its true placement known; and pictures with no card in them.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "platform/measure/measure.h"
#include "support/capture_fixtures.h"
#include "support/case_names.h"
#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

using test_support::PrintTo;

using test_support::CaptureCase;

// clang-format off
const CaptureCase representative_cases[] = {
    // name                 mode          command                                                                                              ext    left  top   right   bottom  nearest uniform
    {"ffmpeg_bilinear_1080", "VGA VGAHI",  "ffmpeg -y -i {in} -vf scale=1920:1080:flags=bilinear {out}",                                        "png", 0,    0,    1920,   1080,   false,  true, true},
    {"ffmpeg_nearest_x2",    "VGA VGAHI",  "ffmpeg -y -i {in} -vf scale=1280:960:flags=neighbor {out}",                                         "png", 0,    0,    1280,   960,    true,   true, true},
    {"ffmpeg_nearest_uneven","VGA VGAHI",  "ffmpeg -y -i {in} -vf scale=1500:1100:flags=neighbor {out}",                                        "png", 0,    0,    1500,   1100,   true,   false, false},
    {"ffmpeg_bicubic_padded","VGA VGAHI",  "ffmpeg -y -i {in} -vf scale=480:360:flags=bicubic,pad=600:400:50:20 {out}",                         "png", 50,   20,   530,    380,    false,  true, true},
    {"ffmpeg_lanczos_crop",  "VGA VGAHI",  "ffmpeg -y -i {in} -vf scale=2000:1500:flags=lanczos,crop=1700:1300:120:150 {out}",                  "png", -120, -150, 1880,   1350,   false,  true, true},
    {"magick_lanczos_gamma", "EGA EGAHI",  "convert {in} -filter Lanczos -resize 1024x768! -gamma 0.8 {out}",                                    "png", 0,    0,    1024,   768,    false,  true, true},
    {"magick_cubic_jpeg75",  "VGA VGAHI",  "convert {in} -filter Catrom -resize 1600x1200! -quality 75 {out}",                                   "jpg", 0,    0,    1600,   1200,   false,  true, true},
    {"magick_triangle_cga",  "CGA CGAC1",  "convert {in} -filter Triangle -resize 960x600! -level 6%,92% {out}",                                 "png", 0,    0,    960,    600,    false,  true, true},
};
// clang-format on

} // namespace

namespace test_support {
// Cases by their names in test failures.
void PrintTo(const CaptureCase& c, std::ostream* out) {
    *out << c.name;
}
} // namespace test_support

namespace {

// The fixture holds no state of its own. It ties the table's row type to the test below, which
// runs once for each row and reads that row through GetParam().
class MeasureCase : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(MeasureCase, FindsTheCardWhereTheToolsPutIt) {
    test_support::expect_measured_truly(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Captures, MeasureCase, ::testing::ValuesIn(representative_cases),
                         test_support::case_name);

// A picture of its own kind, made with ImageMagick, in which there is no card.
struct NoCardCase {
    // Also the stem of the picture's file in the scratch directory, so it has to be fit for a file
    // name.
    const char* name;
    // A shell command that must hold {out}: the test replaces its first occurrence alone, and
    // std::string::replace throws if there is none.
    const char* command;
};

// clang-format off
const NoCardCase no_card_cases[] = {
    {"blank",       "convert -size 800x600 xc:gray40 {out}"},
    {"black",       "convert -size 640x480 xc:black {out}"},
    {"noise",       "convert -size 800x600 xc: -seed 7 +noise Random {out}"},
    {"photo_sized", "convert -size 4000x3000 gradient:navy-orange -fill white -draw 'circle 2000,1500 2000,400' {out}"},
    {"tiny",        "convert -size 3x2 xc:white {out}"},
};
// clang-format on

class NoCard : public ::testing::TestWithParam<NoCardCase> {};

// Each picture is measured twice: once by running the program, for its exit status, and once in
// this process, for the fields of the report and its JSON text.
TEST_P(NoCard, IsReportedAsNotFoundWithStatusOne) {
    const test_support::Scratch scratch;
    const std::string out = scratch.path(std::string(GetParam().name) + ".png");
    std::string command = GetParam().command;
    // The five characters of {out} become a quoted "$1", not the path itself, so the shell takes
    // the path as one word even if it holds spaces or characters special to the shell.
    command.replace(command.find("{out}"), 5, "\"$1\"");
    // With sh -c, the first argument after the command text becomes $0 and the next one $1. The
    // extra "sh" fills $0, and without it the path would land there and leave $1 empty.
    const process::Result made =
        process::run(process::command("/bin/sh", {"-c", command, "sh", out}));
    // Stops here if the tool failed, since the checks below would otherwise fail for want of a
    // picture and hide the cause.
    ASSERT_TRUE(made.exited_with(0)) << command << ": " << made.summary();
    const process::Result result =
        process::run(test_support::crtcard_command({"--measure", out, "VGA", "VGAHI", "--json"}));
    EXPECT_TRUE(result.exited_with(1)) << result.summary();
    std::string reason;
    const std::optional<measure::Capture> capture = measure::read_capture(out, reason);
    ASSERT_TRUE(capture) << reason;
    const measure::Report report =
        measure::measure_capture(*capture, test_support::reference_for("VGA VGAHI"), false);
    EXPECT_FALSE(report.found);
    EXPECT_FALSE(report.reason.empty());
    // rfind with a start of 0 can match at the very beginning only, so a result of 0 means the
    // JSON starts with this text; found and reason must come first, in this order and spacing.
    EXPECT_EQ(measure::report_json(report).rfind("{\"found\": false, \"reason\": ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Pictures, NoCard, ::testing::ValuesIn(no_card_cases),
                         test_support::case_name);

// The card of another mode than the one named: either not found, or found with colours or an
// aspect that show the mismatch.
TEST(MeasureOtherMode, ShowsTheMismatch) {
    // One CGA picture is held against the references of four other modes, so the capture is read
    // once, before the loop.
    const std::string path = test_support::card_picture("CGA CGAC1");
    std::string reason;
    const std::optional<measure::Capture> capture = measure::read_capture(path, reason);
    ASSERT_TRUE(capture) << reason;
    for (const char* words : {"VGA VGAHI", "EGA EGAHI", "HGC HGCHI", "IBM8514 IBM8514HI"}) {
        const measure::Report report =
            measure::measure_capture(*capture, test_support::reference_for(words), false);
        // Not being found is a pass as well. Only a report that claims to have found the card must
        // show a colour difference above 10.
        if (report.found) {
            EXPECT_GT(report.max_delta_e, 10) << words;
        }
    }
}

TEST(MeasureExact, TheCardItselfMeasuresExactly) {
    const measure::Reference reference = test_support::reference_for("VGA VGAHI");
    std::string reason;
    const std::optional<measure::Capture> capture =
        measure::read_capture(test_support::card_picture("VGA VGAHI"), reason);
    ASSERT_TRUE(capture) << reason;
    // The last argument is true here and in the levels test, the two tests that read the levels
    // fields of the report; the other direct calls pass false.
    const measure::Report report = measure::measure_capture(*capture, reference, true);
    ASSERT_TRUE(report.found) << report.reason;
    EXPECT_NEAR(report.left, 0, 0.01);
    EXPECT_NEAR(report.right, 640, 0.01);
    EXPECT_NEAR(report.bottom, 480, 0.01);
    // The picture has not been resampled or recoloured, so the colours must agree exactly, while
    // positions and the levels result are allowed 0.01.
    EXPECT_EQ(report.max_delta_e, 0);
    EXPECT_EQ(report.resolved, 5);
    EXPECT_NEAR(report.levels_max_delta_e, 0, 0.01);
}

// Every mode's own picture, at its own size, is found where it is. The 200-line modes keep
// only 11 rows a grid cell, closer than the margin the smooth scalers need.
class MeasureOwnPicture : public testing::TestWithParam<const char*> {};

TEST_P(MeasureOwnPicture, IsFoundAtItsOwnSize) {
    const std::string words = GetParam();
    const measure::Reference reference = test_support::reference_for(words);
    std::string reason;
    const std::optional<measure::Capture> capture =
        measure::read_capture(test_support::card_picture(words), reason);
    ASSERT_TRUE(capture) << reason;
    const measure::Report report = measure::measure_capture(*capture, reference, false);
    ASSERT_TRUE(report.found) << words << ": " << report.reason;
    EXPECT_NEAR(report.left, 0, 0.01) << words;
    EXPECT_NEAR(report.top, 0, 0.01) << words;
    // The far edges are compared with the report's own width and height, because the modes in the
    // list differ in size.
    EXPECT_NEAR(report.right, report.width, 0.01) << words;
    EXPECT_NEAR(report.bottom, report.height, 0.01) << words;
    EXPECT_EQ(report.crop_left + report.crop_top + report.crop_right + report.crop_bottom, 0)
        << words;
    EXPECT_EQ(report.max_delta_e, 0) << words;
}

INSTANTIATE_TEST_SUITE_P(Modes, MeasureOwnPicture,
                         testing::Values("CGA CGAC0", "CGA CGAC1", "CGA CGAHI", "MCGA MCGAC1",
                                         "MCGA MCGAMED", "EGA EGALO", "EGA EGAHI",
                                         "ATT400 ATT400C1", "ATT400 ATT400MED", "VGA VGALO",
                                         "HGC HGCHI", "IBM8514 IBM8514HI"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "CGA CGAC0" becomes "CGA_CGAC0". Each value needs its
                             // space: without one, find gives npos and replace throws.
                             std::string name = info.param;
                             name.replace(name.find(' '), 1, "_");
                             return name;
                         });

// A nearest-neighbour shrink by three quarters drops every fourth row, and with it any grid
// line that lies on one. Here the lines of the lower half are taken out as well, but for the
// one before the picture's bottom edge: that one is still found, beyond the gap, and holds
// the scale to what the rows show.
TEST(MeasureDroppedLines, TheLinesBeyondMissingOnesAreStillFound) {
    const measure::Reference reference = test_support::reference_for("VGA VGAHI");
    // The line before the last is read next, which would index out of range in a list of fewer
    // than two.
    ASSERT_GE(reference.grid_y.size(), 4u);
    const int kept = reference.grid_y[reference.grid_y.size() - 2];
    // Maps each row of the reference to the row shown in its place. It starts as the identity, and
    // the loop after it then redirects the rows of the lines to be hidden.
    std::vector<int> rows(reference.height);
    for (int y = 0; y < reference.height; ++y)
        rows[y] = y;
    // Both bounds are strict: lines in the upper half, the kept line and the bottom edge stay. A
    // hidden line shows the row above it instead, which exists because the line lies below the
    // middle.
    for (const int line : reference.grid_y)
        if (line > reference.height / 2 && line < kept)
            rows[line] = line - 1;
    measure::Capture capture;
    // For this 640 by 480 mode the capture is 480 by 360.
    capture.width = reference.width * 3 / 4;
    capture.height = reference.height * 3 / 4;
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x) {
            // Integer division picks the source pixel nearest the centre of each output pixel:
            // outputs 0, 1, 2, 3, 4 take sources 0, 2, 3, 4, 6, so 1, 5, 9 and so on are dropped.
            // The last column, 479, takes 1918 / 3 = 639, still inside the picture. Rows go
            // through the map after the same step.
            const raster::Rgb& rgb = reference.rgb((4 * x + 2) / 3, rows[(4 * y + 2) / 3]);
            // Pixels are appended three bytes at a time, row by row from the top, so y has to be
            // the outer loop.
            capture.rgb.insert(capture.rgb.end(), {rgb.r, rgb.g, rgb.b});
        }
    measure::Placement placement;
    const measure::Report report = measure::measure_capture(capture, reference, false, &placement);
    ASSERT_TRUE(report.found) << report.reason;
    // Calling back() on an empty vector is undefined, so the test must stop here if no lines were
    // found.
    ASSERT_FALSE(placement.lines_y.empty());
    // mode_pixel counts in the reference's rows, not the capture's, so it can be compared with the
    // kept line directly.
    EXPECT_EQ(placement.lines_y.back().mode_pixel, kept);
    EXPECT_NEAR(report.top, 0, 0.6);
    EXPECT_NEAR(report.bottom, capture.height, 0.6);
    // The tolerance is a thousandth of the scale. Over 480 rows that is a drift of at most 0.36
    // capture rows, tighter than the 0.6 allowed for each edge.
    EXPECT_NEAR(report.scale_y, 0.75, 0.00075);
}

TEST(MeasureLevels, AGammaAndLimitedRangeAreTakenOut) {
    // Nothing is resized, so the expected edges stay at 0, 0, 640 and 480 and only the colours
    // change. The gamma is applied first and the range squeezed after it.
    const CaptureCase c{
        "levels", "VGA VGAHI", "convert {in} -gamma 0.7 +level 6.275%,92.157% {out}",
        "png",    0,           0,
        640,      480,         true,
        true,     true};
    std::string reason;
    const std::optional<measure::Capture> capture =
        measure::read_capture(test_support::make_capture(c), reason);
    ASSERT_TRUE(capture) << reason;
    const measure::Report report =
        measure::measure_capture(*capture, test_support::reference_for(c.mode), true);
    ASSERT_TRUE(report.found) << report.reason;
    // The plain difference must be large so that the small one after correction means something: a
    // capture left unaltered would pass the second check but not this one.
    EXPECT_GT(report.max_delta_e, 5);
    EXPECT_LT(report.levels_max_delta_e, 1.5);
    for (int channel = 0; channel < 3; ++channel) {
        // Of 255, 6.275% is 16 and 92.157% is 235, so black is lifted to 16 and the range from
        // black to white shrinks to 219 steps, a gain of about 0.859.
        EXPECT_NEAR(report.levels.offset[channel], 16, 2);
        EXPECT_NEAR(report.levels.gain[channel], 219.0 / 255, 0.02);
        // ImageMagick's -gamma 0.7 raises each value to the power 1 / 0.7, about 1.43, and that
        // exponent is what the report gives.
        EXPECT_NEAR(report.levels.gamma[channel], 1 / 0.7, 0.1);
    }
}

} // namespace
