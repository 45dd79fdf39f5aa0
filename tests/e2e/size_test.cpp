// The crtcard binary with --size: which words give VGA's default mode the size, what the
// picture file says about it, and the sizes refused before anything is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/raster/palettes.h"
#include "support/case_names.h"
#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"
#include "tools/png_reader.h"

namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

using test_support::Scratch;

// Each test in this file starts the program through this helper, so the settings below hold for
// every run. The arguments come by value because they are moved into the options.
process::Result run_crtcard(std::vector<std::string> args) {
    process::Options options = test_support::crtcard_at_terminal(std::move(args));
    // The null device gives end of file at once, so the ASK cases have to bring their menu keys in
    // --keys.
    options.input = process::Input::null_device;
    // Kept apart from the terminal: RefusedSize matches the message from its first character and
    // also wants result.terminal empty.
    options.standard_error = process::Output::pipe;
    options.timeout_ms = 60000;
    return process::run(options);
}

struct WordsCase {
    const char* name;
    std::vector<std::string> args; // besides --png and --clock
    int width, height;
    // The whole "Mode" text of the picture, a name and a number in brackets. A picture of a chosen
    // size carries the same 2 as VGAHI, with VGA and its width and height in place of the mode's
    // name.
    const char* mode_text;
};

class SizeWords : public testing::TestWithParam<WordsCase> {};

TEST_P(SizeWords, ChooseTheModeOfThePicture) {
    const WordsCase& c = GetParam();
    Scratch scratch;
    const std::string png = scratch.path("card.png");
    std::vector<std::string> args = {"--png", png, "--clock", "12:00:00"};
    // The case's words go last and in their own order, so an adapter word still comes before its
    // mode word, as in VGA VGAHI.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const process::Result result = run_crtcard(args);
    ASSERT_TRUE(result.exited_with(0)) << result.summary() << result.standard_error;
    const auto picture = png_reader::decode_file(png);
    // This has to be an ASSERT, because the lines below dereference the result.
    ASSERT_TRUE(picture);
    // The sides come from the decoded image and not from its text, so a picture of the wrong size
    // fails even when its Mode text is right.
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_EQ(picture->text("Mode"), c.mode_text);
}

// A size that does not apply is passed over without an error: 1920x1080 with VGA VGAHI still exits
// with 0 and draws 640x480. VGAHI therefore differs by where it is chosen: as a word it keeps
// 640x480, from the menus it takes the size. The rows also cover both spellings, "--size
// 1920x1080" and "--size=2560x1440".
INSTANTIATE_TEST_SUITE_P(
    Table, SizeWords,
    testing::Values(
        WordsCase{
            "DetectionTakesTheSize", {"--size", "1920x1080"}, 1920, 1080, "VGA 1920x1080 (2)"},
        WordsCase{"VgaWithoutAModeWordTakesTheSize",
                  {"--size=2560x1440", "vga"},
                  2560,
                  1440,
                  "VGA 2560x1440 (2)"},
        WordsCase{"AModeWordKeepsTheClassicMode",
                  {"--size", "1920x1080", "VGA", "VGAHI"},
                  640,
                  480,
                  "VGAHI (2)"},
        WordsCase{
            "OtherAdaptersKeepTheirModes", {"--size", "1920x1080", "EGA"}, 640, 350, "EGAHI (1)"},
        WordsCase{"MenusDetectAndDefaultTakeTheSize",
                  {"--size", "1366x768", "--keys", "<Enter><Enter>", "ASK"},
                  1366,
                  768,
                  "VGA 1366x768 (2)"},
        WordsCase{"MenusVgahiTakesTheSize",
                  {"--size", "1366x768", "--keys", "8p", "ASK"},
                  1366,
                  768,
                  "VGA 1366x768 (2)"},
        WordsCase{"AModeWordAfterAskKeepsTheClassicMode",
                  {"--size", "1366x768", "--keys", "8<Enter>", "ASK", "VGALO"},
                  640,
                  200,
                  "VGALO (0)"}),
    test_support::case_name);

TEST(SizePicture, NamesItsModeAndHasTheVgaColoursAndSquarePixels) {
    Scratch scratch;
    const std::string png = scratch.path("card.png");
    const process::Result result =
        run_crtcard({"--png", png, "--clock", "12:00:00", "--size", "3840x2160"});
    ASSERT_TRUE(result.exited_with(0)) << result.summary() << result.standard_error;
    const auto picture = png_reader::decode_file(png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->text("Driver"), "VGA (9)");
    EXPECT_EQ(picture->text("Size"), "3840x2160");
    EXPECT_EQ(picture->text("Colours"), "256");
    EXPECT_EQ(picture->text("Aspect"), "xasp 10000 yasp 10000");
    const auto vga = raster::palettes::vga256();
    // Copying the table into a vector lets == compare the length as well as each colour in order.
    EXPECT_EQ(picture->palette, std::vector<raster::Rgb>(vga.begin(), vga.end()));
    // Checked first, since two densities that were never set could also compare equal.
    ASSERT_TRUE(picture->has_physical_size);
    EXPECT_EQ(picture->x_pixels_per_unit, picture->y_pixels_per_unit);
    // The upper colour steps, 128 of 3/16 unit from colour 255 down to 128: the left margin
    // shows the sixth (colour 250), the last whose left edge lies left of the card, and the
    // right margin the last.
    const int y = 2160 * 5 / 18;
    // Here y is 600, and column 1 is one pixel in from the left edge. The sixth step down from 255
    // is 255 - 5 = 250.
    EXPECT_EQ(picture->at(1, y), 250);
    // Columns run to 3839, so 3838 is one pixel in from the right edge. The last of the 128 steps
    // is 255 - 127 = 128.
    EXPECT_EQ(picture->at(3838, y), 128);
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    // Some rows stop part-way through the message, which pins only the words they give.
    std::string message_start; // what standard error begins with
};

class RefusedSize : public testing::TestWithParam<RefusedCase> {};

// A refused size ends the run with status 2 before graphics mode: no picture file, nothing on
// the terminal.
TEST_P(RefusedSize, EndsTheRunWithStatusTwoBeforeAnythingIsDrawn) {
    const RefusedCase& c = GetParam();
    Scratch scratch;
    const std::string png = scratch.path("card.png");
    std::vector<std::string> args = {"--png", png};
    // The case's words must stay last: in the NoValue row a bare --size has to end the command
    // line, or it would have a word after it to take as its value.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const process::Result result = run_crtcard(args);
    EXPECT_TRUE(result.exited_with(2)) << result.summary();
    // With a start position of 0, rfind can match only at the very beginning, so this is a "starts
    // with" test.
    EXPECT_EQ(result.standard_error.rfind(c.message_start, 0), 0u) << result.standard_error;
    EXPECT_NE(result.standard_error.find("usage: "), std::string::npos);
    EXPECT_EQ(result.terminal, "");
    EXPECT_EQ(result.standard_output, "");
    // The scratch directory is new for this test, so a file found here could only come from this
    // run.
    EXPECT_FALSE(fs::exists(png));
}

// Only the common opening of the messages; the rows for sizes that are too small use it as well,
// and each row adds its own verdict.
const std::string too_large = "crtcard: --size ";
const std::string malformed = "crtcard: --size wants WIDTHxHEIGHT in pixels, such as 1920x1080";

// The limits are tested one pixel beyond. At 5618x2160 maxx is 5617, and 11 * (5617 - 2638) =
// 32769; one column less gives 32758, which fits. For 4100x3352 the radius is 8 * 4095 + 11 =
// 32771. A zero side or one with too many digits counts as malformed, while 40000 is read as a
// number and refused by the arithmetic. The row with VGAHI shows that a bad size is refused even
// where a mode word would leave it unused.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSize,
    testing::Values(
        RefusedCase{"OnePixelTooWideAt2160",
                    {"--size", "5618x2160"},
                    too_large + "5618x2160 is too large for the card's 16-bit arithmetic: the "
                                "vertical grid's first index 11 * (maxx - cardwidth) would be "
                                "32769, beyond 32767; at height 2160 the width can be 188 to "
                                "5617"},
        RefusedCase{
            "OnePixelTooWideOfAll", {"--size", "7074x3351"}, too_large + "7074x3351 is too large"},
        RefusedCase{"OnePixelTooHighForALandscapeCard",
                    {"--size", "4100x3352"},
                    too_large + "4100x3352 is too large for the card's 16-bit arithmetic: the "
                                "large circle's horizontal radius 8 * cardwidth + 11 would be "
                                "32771"},
        RefusedCase{"OnePixelTooHighOfAll",
                    {"--size", "4095x6991"},
                    too_large + "4095x6991 is too large for the card's 16-bit arithmetic: the "
                                "horizontal grid's first index"},
        RefusedCase{"BeyondSixteenBitCoordinates",
                    {"--size", "40000x1080"},
                    too_large + "40000x1080 is too large for the card's 16-bit arithmetic: the "
                                "largest x maxx would be 39999"},
        RefusedCase{"OnePixelTooLow", {"--size", "178x144"}, too_large + "178x144 is too small"},
        RefusedCase{"OnePixelTooNarrow",
                    {"--size", "177x145"},
                    too_large + "177x145 is too small for the card: the corner targets' labels"},
        RefusedCase{"WithAModeWordToo",
                    {"--size", "8000x2160", "VGA", "VGAHI"},
                    too_large + "8000x2160 is too large"},
        RefusedCase{"NoHeight", {"--size", "1920"}, malformed},
        RefusedCase{"EmptyHeight", {"--size", "1920x"}, malformed},
        RefusedCase{"EmptyWidth", {"--size", "x1080"}, malformed},
        RefusedCase{"ThreeSides", {"--size", "1920x1080x2"}, malformed},
        RefusedCase{"ZeroWidth", {"--size", "0x1080"}, malformed},
        RefusedCase{"NegativeWidth", {"--size", "-1920x1080"}, malformed},
        RefusedCase{"OtherCross", {"--size", "1920*1080"}, malformed},
        RefusedCase{"Spaces", {"--size", "1920 x 1080"}, malformed},
        RefusedCase{"TooManyDigits", {"--size", "99999999999x1080"}, malformed},
        RefusedCase{"Empty", {"--size="}, malformed},
        RefusedCase{"NoValue", {"--size"}, "crtcard: option '--size' needs a value"}),
    test_support::case_name);

} // namespace
