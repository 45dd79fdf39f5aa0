// The measurement against captures made with ffmpeg and ImageMagick from the card's own
// pictures, each with its true placement known; and pictures with no card in them.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "platform/measure/measure.h"
#include "support/capture_fixtures.h"
#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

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

class MeasureCase : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(MeasureCase, FindsTheCardWhereTheToolsPutIt) {
    test_support::expect_measured_truly(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Captures, MeasureCase, ::testing::ValuesIn(representative_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture of its own kind, made with ImageMagick, in which there is no card.
struct NoCardCase {
    const char* name;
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

TEST_P(NoCard, IsReportedAsNotFoundWithStatusOne) {
    const test_support::Scratch scratch;
    const std::string out = scratch.path(std::string(GetParam().name) + ".png");
    std::string command = GetParam().command;
    command.replace(command.find("{out}"), 5, "\"$1\"");
    const process::Result made =
        process::run(process::command("/bin/sh", {"-c", command, "sh", out}));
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
    EXPECT_EQ(measure::report_json(report).rfind("{\"found\": false, \"reason\": ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Pictures, NoCard, ::testing::ValuesIn(no_card_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The card of another mode than the one named: either not found, or found with colours or an
// aspect that show the mismatch.
TEST(MeasureOtherMode, ShowsTheMismatch) {
    const std::string path = test_support::card_picture("CGA CGAC1");
    std::string reason;
    const std::optional<measure::Capture> capture = measure::read_capture(path, reason);
    ASSERT_TRUE(capture) << reason;
    for (const char* words : {"VGA VGAHI", "EGA EGAHI", "HGC HGCHI", "IBM8514 IBM8514HI"}) {
        const measure::Report report =
            measure::measure_capture(*capture, test_support::reference_for(words), false);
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
    const measure::Report report = measure::measure_capture(*capture, reference, true);
    ASSERT_TRUE(report.found) << report.reason;
    EXPECT_NEAR(report.left, 0, 0.01);
    EXPECT_NEAR(report.right, 640, 0.01);
    EXPECT_NEAR(report.bottom, 480, 0.01);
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
                                         "HGC HGCHI", "IBM8514 IBM8514HI"));

// A nearest-neighbour shrink by three quarters drops every fourth row, and with it any grid
// line that lies on one. Here the lines of the lower half are taken out as well, but for the
// one before the picture's bottom edge: that one is still found, beyond the gap, and holds
// the scale to what the rows show.
TEST(MeasureDroppedLines, TheLinesBeyondMissingOnesAreStillFound) {
    const measure::Reference reference = test_support::reference_for("VGA VGAHI");
    ASSERT_GE(reference.grid_y.size(), 4u);
    const int kept = reference.grid_y[reference.grid_y.size() - 2];
    std::vector<int> rows(reference.height);
    for (int y = 0; y < reference.height; ++y)
        rows[y] = y;
    for (const int line : reference.grid_y)
        if (line > reference.height / 2 && line < kept)
            rows[line] = line - 1;
    measure::Capture capture;
    capture.width = reference.width * 3 / 4;
    capture.height = reference.height * 3 / 4;
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x) {
            const raster::Rgb& rgb = reference.rgb((4 * x + 2) / 3, rows[(4 * y + 2) / 3]);
            capture.rgb.insert(capture.rgb.end(), {rgb.r, rgb.g, rgb.b});
        }
    measure::Placement placement;
    const measure::Report report = measure::measure_capture(capture, reference, false, &placement);
    ASSERT_TRUE(report.found) << report.reason;
    ASSERT_FALSE(placement.lines_y.empty());
    EXPECT_EQ(placement.lines_y.back().mode_pixel, kept);
    EXPECT_NEAR(report.top, 0, 0.6);
    EXPECT_NEAR(report.bottom, capture.height, 0.6);
    EXPECT_NEAR(report.scale_y, 0.75, 0.00075);
}

TEST(MeasureLevels, AGammaAndLimitedRangeAreTakenOut) {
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
    EXPECT_GT(report.max_delta_e, 5);
    EXPECT_LT(report.levels_max_delta_e, 1.5);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(report.levels.offset[channel], 16, 2);
        EXPECT_NEAR(report.levels.gain[channel], 219.0 / 255, 0.02);
        EXPECT_NEAR(report.levels.gamma[channel], 1 / 0.7, 0.1);
    }
}

// The command's statuses and its refusals.
struct StatusCase {
    const char* arguments;
    int status;
};

// clang-format off
const StatusCase status_cases[] = {
    {"--measure /nonexistent/capture.png VGA VGAHI", 1},
    {"--measure {card} VGA VGAHI",                    0},
    {"--measure {card}",                              0},
    {"--measure {card} NOSUCH",                       255},
    {"--measure {card} VGA NOSUCH",                   255},
    {"--measure {card} ASK",                          2},
    {"--measure {card} --png x.png",                  2},
    {"--json",                                        2},
    {"--measure {card} --json --levels",              0},
    {"--measure {card} --annotate /nonexistent/dir/a.png", 1},
};
// clang-format on

TEST(MeasureCommand, ExitStatuses) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    for (const StatusCase& c : status_cases) {
        SCOPED_TRACE(c.arguments);
        std::vector<std::string> args;
        std::istringstream words(c.arguments);
        for (std::string word; words >> word;)
            args.push_back(word == "{card}" ? card : word);
        const process::Result result = process::run(test_support::crtcard_command(args));
        EXPECT_TRUE(result.exited_with(c.status)) << result.summary();
    }
}

// A shell loop that reads its list on standard input runs the measurement once for every
// line: the measurement reads standard input only for "-".
TEST(MeasureCommand, LeavesStandardInputToALoopOverAList) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    const std::string list = card + ".list";
    {
        std::ofstream file(list);
        for (int line = 0; line < 12; ++line)
            file << card << "\n";
    }
    const process::Result result = process::run(process::command(
        "/bin/sh", {"-c",
                    "n=0; while read -r f; do \"$0\" --measure \"$f\" VGA VGAHI >/dev/null && "
                    "n=$((n+1)); done <\"$1\"; echo $n",
                    CRTCARD_BINARY, list}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    EXPECT_EQ(result.standard_output, "12\n");
}

TEST(MeasureCommand, AnnotatedCopyIsWrittenWhole) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    const std::string out = card + ".annotated.png";
    const process::Result result =
        process::run(test_support::crtcard_command({"--measure", card, "--annotate", out}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    std::string reason;
    const std::optional<measure::Capture> original = measure::read_capture(card, reason);
    const std::optional<measure::Capture> annotated = measure::read_capture(out, reason);
    ASSERT_TRUE(original && annotated) << reason;
    ASSERT_EQ(annotated->width, original->width);
    ASSERT_EQ(annotated->height, original->height);
    // The border is drawn in green round the whole screen.
    const uint8_t* corner = annotated->pixel(0, 0);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 255);
    EXPECT_EQ(corner[2], 0);
    EXPECT_NE(annotated->rgb, original->rgb);
}

// The whole of a file.
std::string file_bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// --annotate onto the capture itself, by any name, would replace what was measured: refused
// with status 2, and the capture stays as it was.
TEST(MeasureCommand, AnnotatingOntoTheCaptureIsRefused) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    const std::string capture = card + ".capture.png";
    std::filesystem::copy_file(card, capture, std::filesystem::copy_options::overwrite_existing);
    const std::string link = capture + ".link.png", hard = capture + ".hard.png";
    std::filesystem::remove(link);
    std::filesystem::remove(hard);
    std::filesystem::create_symlink(capture, link);
    std::filesystem::create_hard_link(capture, hard);
    for (const std::string& out : {capture, link, hard}) {
        SCOPED_TRACE(out);
        const process::Result result =
            process::run(test_support::crtcard_command({"--measure", capture, "--annotate", out}));
        EXPECT_TRUE(result.exited_with(2)) << result.summary();
        EXPECT_EQ(result.standard_error, "crtcard: --annotate " + out + " and --measure " +
                                             capture + " name the same file\n");
        EXPECT_EQ(file_bytes(capture), file_bytes(card));
    }
}

// --annotate -: the annotated picture alone goes to standard output, the report to standard
// error.
TEST(MeasureCommand, AnnotatedCopyOnStandardOutputSendsTheReportToStandardError) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    const process::Result result =
        process::run(test_support::crtcard_command({"--measure", card, "--annotate", "-"}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    const std::string out = card + ".stdout.png";
    std::ofstream(out, std::ios::binary) << result.standard_output;
    std::string reason;
    const std::optional<measure::Capture> annotated = measure::read_capture(out, reason);
    ASSERT_TRUE(annotated) << reason;
    EXPECT_EQ(annotated->width, 640);
    EXPECT_EQ(annotated->height, 480);
    EXPECT_EQ(result.standard_error.rfind("Card of VGAHI (VGA, 640x480)\n", 0), 0u)
        << result.standard_error;
}

// A report for a standard output that the caller closed is not lost in silence.
TEST(MeasureCommand, AReportToAClosedOutputIsAWriteError) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    const std::vector<std::string> endings[] = {{}, {"--json"}, {"--annotate", "-"}};
    for (const std::vector<std::string>& more : endings) {
        SCOPED_TRACE(more.empty() ? "" : more.front());
        // The shell closes standard output before it becomes the program.
        process::Options options = test_support::crtcard_command({});
        options.program = "/bin/sh";
        options.args = {"-c", "exec \"$0\" \"$@\" >&-", CRTCARD_BINARY, "--measure", card};
        options.args.insert(options.args.end(), more.begin(), more.end());
        const process::Result result = process::run(options);
        EXPECT_TRUE(result.exited_with(1)) << result.summary();
        EXPECT_EQ(result.standard_error, "crtcard: write error: Bad file descriptor\n");
    }
}

// A capture's name that is not UTF-8 leaves the JSON report JSON: the byte becomes U+FFFD.
TEST(MeasureCommand, TheJsonReportStaysJsonForANameThatIsNotUtf8) {
    const test_support::Scratch scratch;
    const std::string missing = scratch.path("crtcard-\xff.png");
    const process::Result result =
        process::run(test_support::crtcard_command({"--measure", missing, "--json"}));
    EXPECT_TRUE(result.exited_with(1)) << result.summary();
    const std::string& json = result.standard_output;
    EXPECT_EQ(json.rfind("{\"found\": false, \"reason\": \"", 0), 0u) << json;
    EXPECT_NE(json.find("crtcard-\\ufffd.png"), std::string::npos) << json;
    EXPECT_EQ(json.find('\xff'), std::string::npos) << json;
}

} // namespace

namespace {

// The capture readers are the measurement module's alone: the program itself does not load
// them, and without the module --measure says so.
TEST(MeasureModule, TheProgramNeedsNoCaptureReader) {
    const process::Result result =
        process::run(process::command("readelf", {"-d", CRTCARD_BINARY}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    const std::string& dynamic = result.standard_output;
    ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libpng"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libjpeg"), std::string::npos) << dynamic;
}

TEST(MeasureModule, AMissingModuleIsSaidWithStatusOne) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    // The binary alone in a folder of its own, without the module beside it.
    const test_support::Scratch scratch;
    const std::string alone = scratch.dir().string();
    std::filesystem::copy_file(CRTCARD_BINARY, scratch.path("crtcard"));
    std::filesystem::permissions(scratch.path("crtcard"), std::filesystem::perms::owner_all);
    process::Options options = test_support::crtcard_command({"--measure", card, "VGA", "VGAHI"});
    options.program = scratch.path("crtcard");
    const process::Result result = process::run(options);
    EXPECT_TRUE(result.exited_with(1)) << result.summary();
    const std::string& said = result.standard_error;
    const std::string installed =
        (std::filesystem::path(alone) / CRTCARD_MODULE_FROM_BINARY / "crtcard_measure.so")
            .lexically_normal()
            .string();
    EXPECT_NE(said.find("crtcard: the measurement module cannot be found: neither " + installed +
                        " nor " + alone + "/crtcard_measure.so exists"),
              std::string::npos)
        << said;
}

} // namespace
