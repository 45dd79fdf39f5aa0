// The measurement as a command: crtcard --measure with its statuses and refusals, its reports on
// standard output and error, the annotated copy, and the module that it loads.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "support/capture_fixtures.h"
#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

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
    {"--measure {card} --csv",                        0},
    {"--measure {card} --csv --no-header",            0},
    {"--measure {card} --json --csv",                 2},
    {"--measure {card} --no-header",                  2},
    {"--csv",                                         2},
    {"--measure {card} EGA EGAHI",                    1},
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

// A series of captures in one CSV file: the header from the first, a line for each.
TEST(MeasureCommand, ASeriesOfCapturesInOneCsvFile) {
    const std::string first = test_support::card_picture("VGA VGAHI");
    const std::string second = test_support::card_picture("EGA EGAHI");
    const process::Result result = process::run(process::command(
        "/bin/sh",
        {"-c", "\"$0\" --measure \"$1\" --csv && \"$0\" --measure \"$2\" --csv --no-header",
         CRTCARD_BINARY, first, second}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    const std::string& text = result.standard_output;
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0].rfind("capture,found,reason,mode.driver,mode.mode,", 0), 0u) << lines[0];
    // No value holds a comma here, so the commas count the columns.
    const auto columns = [](const std::string& line) {
        return std::count(line.begin(), line.end(), ',');
    };
    EXPECT_EQ(columns(lines[1]), columns(lines[0]));
    EXPECT_EQ(columns(lines[2]), columns(lines[0]));
    EXPECT_NE(lines[1].find(",true,,VGA,VGAHI,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(",true,,EGA,EGAHI,"), std::string::npos) << lines[2];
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
    // Below the capture, a black strip with the legend.
    ASSERT_GT(annotated->height, original->height + 40);
    // The border is drawn in green round the whole screen.
    const uint8_t* corner = annotated->pixel(0, 0);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 255);
    EXPECT_EQ(corner[2], 0);
    EXPECT_FALSE(std::equal(original->rgb.begin(), original->rgb.end(), annotated->rgb.begin()));
    int white = 0, green = 0;
    for (int y = original->height; y < annotated->height; ++y)
        for (int x = 0; x < annotated->width; ++x) {
            const uint8_t* p = annotated->pixel(x, y);
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
            green += p[0] == 0 && p[1] == 255 && p[2] == 0;
        }
    EXPECT_GT(white, 500); // the figures
    EXPECT_GT(green, 20);  // "green", in green
}

// In a turned capture the border is drawn where the capture shows it, turned with it.
TEST(MeasureCommand, TheAnnotatedBorderFollowsATurnedCapture) {
    const test_support::CaptureCase c{"turned",
                                      "VGA VGAHI",
                                      "convert {in} -filter Lanczos -resize 1280x960! "
                                      "-bordercolor black -border 64 -virtual-pixel black "
                                      "-distort SRT 3 {out}",
                                      "png",
                                      0,
                                      0,
                                      0,
                                      0,
                                      false,
                                      true,
                                      true};
    const std::string capture = test_support::make_capture(c);
    const std::string out = capture + ".annotated.png";
    const process::Result result = process::run(
        test_support::crtcard_command({"--measure", capture, "VGA", "VGAHI", "--annotate", out}));
    ASSERT_TRUE(result.exited_with(0)) << result.summary();
    std::string reason;
    const std::optional<measure::Capture> annotated = measure::read_capture(out, reason);
    ASSERT_TRUE(annotated) << reason;
    // The screen's corners, turned by 3 degrees clockwise about the middle (704, 544) of the
    // 1408 by 1088 capture: a green pixel within a pixel of each.
    const double c3 = std::cos(3 * M_PI / 180), s3 = std::sin(3 * M_PI / 180);
    for (const auto& [dx, dy] : {std::pair{-640.0, -480.0}, std::pair{640.0, -480.0},
                                 std::pair{-640.0, 480.0}, std::pair{640.0, 480.0}}) {
        const double x = 704 + c3 * dx - s3 * dy, y = 544 + s3 * dx + c3 * dy;
        bool green = false;
        for (int py = static_cast<int>(y) - 2; py <= static_cast<int>(y) + 2; ++py)
            for (int px = static_cast<int>(x) - 2; px <= static_cast<int>(x) + 2; ++px) {
                const uint8_t* p = annotated->pixel(px, py);
                green = green || (p[0] == 0 && p[1] == 255 && p[2] == 0);
            }
        EXPECT_TRUE(green) << "at " << x << ", " << y;
    }
}

// The words of another card are refused with status 1 and the reason; nothing named finds
// the mode.
TEST(MeasureCommand, TheWordsOfAnotherCardGiveStatusOne) {
    const std::string card = test_support::card_picture("EGA EGAHI");
    const process::Result found = process::run(test_support::crtcard_command({"--measure", card}));
    EXPECT_TRUE(found.exited_with(0)) << found.summary();
    EXPECT_EQ(
        found.standard_output.rfind("Card of EGAHI (EGA, 640x350), as the file names it\n", 0), 0u)
        << found.standard_output;
    const process::Result wrong =
        process::run(test_support::crtcard_command({"--measure", card, "VGA", "VGAHI"}));
    EXPECT_TRUE(wrong.exited_with(1)) << wrong.summary();
    EXPECT_EQ(wrong.standard_output.rfind("Not the card named: the capture holds the card of EGAHI "
                                          "(match 1.00), not of VGAHI (match ",
                                          0),
              0u)
        << wrong.standard_output;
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
// error; so for every other name of standard output (/dev/stdout, the file it is redirected
// to), whether it is a pipe or a file.
TEST(MeasureCommand, AnnotatedCopyOnStandardOutputSendsTheReportToStandardError) {
    const std::string card = test_support::card_picture("VGA VGAHI");
    const std::string out = card + ".stdout.png";
    struct Case {
        std::string annotate;
        bool into_file; // standard output redirected to out, else a pipe
    };
    const Case cases[] = {
        {"-", false}, {"/dev/stdout", false}, {"-", true}, {"/dev/stdout", true}, {out, true},
    };
    const std::string png_end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.annotate + (c.into_file ? " >" + out : " | ..."));
        std::filesystem::remove(out);
        process::Options options =
            test_support::crtcard_command({"--measure", card, "--annotate", c.annotate});
        if (c.into_file) {
            options.program = "/bin/sh";
            options.args = {
                "-c",           "exec \"$0\" --measure \"$1\" --annotate \"$2\" >\"$3\"",
                CRTCARD_BINARY, card,
                c.annotate,     out};
        }
        const process::Result result = process::run(options);
        ASSERT_TRUE(result.exited_with(0)) << result.summary();
        const std::string picture = c.into_file ? file_bytes(out) : result.standard_output;
        EXPECT_TRUE(picture.ends_with(png_end)) << "the PNG is followed by other bytes";
        std::ofstream(out, std::ios::binary) << picture;
        std::string reason;
        const std::optional<measure::Capture> annotated = measure::read_capture(out, reason);
        ASSERT_TRUE(annotated) << reason;
        EXPECT_EQ(annotated->width, 640);
        EXPECT_GT(annotated->height, 480); // with the legend's strip
        EXPECT_EQ(
            result.standard_error.rfind("Card of VGAHI (VGA, 640x480), as the file names it\n", 0),
            0u)
            << result.standard_error;
    }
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
