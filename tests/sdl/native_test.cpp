// The card at the display's own resolution (--native) and VGA modes of the user's size in the
// window: the option's rules, where the picture goes on the screen, and screenshots of an
// Xvfb of the test's own compared pixel for pixel with the headless pictures. Sections:
//   the option - --native's rules
//   placement  - where the picture goes on the screen
//   processes  - screenshots compared pixel for pixel, the clock's block left out
//   on screen  - the card at the display's size and VGA modes of the user's size
//   too large  - a display too large for the card
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/command_line/options.h"
#include "platform/scaling/layout.h"
#include "support/card_window.h"
#include "support/case_names.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/screenshot.h"
#include "support/xvfb.h"
#include "tools/png_reader.h"

namespace {

using test_support::PrintTo;

using process::installed;
using test_support::Picture;
using test_support::read_file;
using test_support::read_ppm;
using test_support::Rgb;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---- the option ----

struct OptionCase {
    std::vector<std::string> words;
    std::string error; // empty: the words are a run
};

command_line::OptionsOutcome parse(std::vector<std::string> words, command_line::Options& options,
                                   std::string& error) {
    words.insert(words.begin(), "crtcard");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    return command_line::parse_options(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(NativeOption, ExcludesThePictureFileTheSizeTheScaleAndTheAspectInAnyOrder) {
    const std::string png_message = "--native shows the card full screen on a display; for a "
                                    "picture of a display's size use --png with --size "
                                    "WIDTHxHEIGHT";
    // clang-format off
    const OptionCase cases[] = {
        {{"--native"},                                              ""},
        {{"--native", "--fullscreen", "--display", "1", "VGA", "VGAHI"}, ""},
        {{"--native", "--mono", "green", "--mute", "HGC"},          ""},
        {{"--native", "--png", "card.png"},                         png_message},
        {{"--png=card.png", "--native"},                            png_message},
        {{"--size", "1920x1080", "--native"},                       "--native takes its size from the display, not from --size"},
        {{"--native", "--scale", "2"},                              "--native shows one card pixel per screen pixel and takes no --scale"},
        {{"--aspect", "off", "--native"},                           "--native shows square pixels and takes no --aspect"},
        {{"--native=yes"},                                          "option '--native' takes no value"},
    };
    // clang-format on
    for (const OptionCase& c : cases) {
        command_line::Options options;
        std::string error;
        const command_line::OptionsOutcome outcome = parse(c.words, options, error);
        std::string words;
        for (const std::string& word : c.words)
            words += word + " ";
        if (c.error.empty()) {
            EXPECT_EQ(outcome, command_line::OptionsOutcome::run) << words << error;
            EXPECT_TRUE(options.window.native) << words;
        } else {
            EXPECT_EQ(outcome, command_line::OptionsOutcome::usage_error) << words;
            EXPECT_EQ(error, c.error) << words;
        }
    }
    command_line::Options options;
    std::string error;
    ASSERT_EQ(parse({"VGA"}, options, error), command_line::OptionsOutcome::run);
    EXPECT_FALSE(options.window.native);
}

TEST(NativeOption, IsInTheHelp) {
    const std::string help = command_line::help_text("crtcard");
    EXPECT_NE(
        help.find("  --native                  full screen at the display's own resolution\n"),
        std::string::npos);
}

// ---- placement ----

struct PlaceCase {
    scaling::Size output;
    int mode_width;
    int mode_height;
    scaling::Rect expected;
};

TEST(NativeRect, ModesAtTheLargestWholeScaleCentredAndLargerOnesFitted) {
    // clang-format off
    const PlaceCase cases[] = {
        {{1920, 1080}, 1920, 1080, {  0,   0, 1920, 1080}}, // the display's own size: 1:1
        {{3840, 2160}, 3840, 2160, {  0,   0, 3840, 2160}},
        {{1920, 1080},  640,  480, {320,  60, 1280,  960}}, // VGAHI twice
        {{1920, 1080},  320,  200, {160,  40, 1600, 1000}}, // CGA five times, square pixels
        {{1920, 1080},  720,  348, {240, 192, 1440,  696}}, // HGCHI twice
        {{2560, 1600}, 1280,  800, {  0,   0, 2560, 1600}}, // a display of twice the points
        {{1921, 1081}, 1920, 1080, {  0,   0, 1920, 1080}}, // one pixel more: still 1:1
        {{ 800,  600}, 1024,  768, {  0,   0,  800,  600}}, // larger than the output: fitted
        {{1000,  600}, 1024,  768, {100,   0,  800,  600}},
    };
    // clang-format on
    for (const PlaceCase& c : cases) {
        const scaling::Rect rect = scaling::native_rect(c.output, c.mode_width, c.mode_height);
        EXPECT_EQ(rect, c.expected) << c.mode_width << "x" << c.mode_height << " on "
                                    << c.output.width << "x" << c.output.height << ": " << rect.x
                                    << "," << rect.y << " " << rect.width << "x" << rect.height;
    }
}

// ---- processes ----

using test_support::Xvfb;

// The block of card pixels that the clock's digits may change: every pixel in which the
// cards of two times of day differ, and a margin of two.
struct Block {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    int64_t area() const { return int64_t{right - left + 1} * (bottom - top + 1); }
};

Block clock_block(const png_reader::DecodedPng& card, const png_reader::DecodedPng& other) {
    Block block{card.width, card.height, -1, -1};
    for (int y = 0; y < card.height; ++y)
        for (int x = 0; x < card.width; ++x)
            if (card.at(x, y) != other.at(x, y)) {
                block.left = std::min(block.left, x), block.right = std::max(block.right, x);
                block.top = std::min(block.top, y), block.bottom = std::max(block.bottom, y);
            }
    if (block.right < 0)
        return Block{};
    return {block.left - 2, block.top - 2, block.right + 2, block.bottom + 2};
}

struct Comparison {
    int64_t compared = 0;
    int64_t wrong = 0;
    std::string first_wrong;
};

// Every screen pixel against the card placed at (x0, y0) (negative when the card begins
// before the screenshot), each card pixel a scale by scale block of its palette colour, black
// around it; card pixels in the clock's block are left out.
Comparison compare_exactly(const Picture& screen, const png_reader::DecodedPng& card, int x0,
                           int y0, int scale, const Block& clock) {
    Comparison result;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const int card_x = x >= x0 ? (x - x0) / scale : -1;
            const int card_y = y >= y0 ? (y - y0) / scale : -1;
            const bool on_card =
                card_x >= 0 && card_y >= 0 && card_x < card.width && card_y < card.height;
            if (on_card && clock.holds(card_x, card_y))
                continue;
            Rgb expected{0, 0, 0};
            if (on_card) {
                const raster::Rgb colour = card.palette[card.at(card_x, card_y)];
                expected = {colour.r, colour.g, colour.b};
            }
            const Rgb sample = screen.at(x, y);
            ++result.compared;
            if (sample == expected)
                continue;
            if (result.wrong++ == 0)
                result.first_wrong = "screen pixel (" + std::to_string(x) + ", " +
                                     std::to_string(y) + ") is " + std::to_string(sample.r) + "," +
                                     std::to_string(sample.g) + "," + std::to_string(sample.b) +
                                     ", not " + std::to_string(expected.r) + "," +
                                     std::to_string(expected.g) + "," + std::to_string(expected.b);
        }
    }
    return result;
}

// ---- on screen ----

class NativeScreen : public testing::Test {
  protected:
    void start_server(const std::string& screen) {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!installed(tool))
                GTEST_SKIP() << tool << " is not installed (Debian: xvfb, xdotool, imagemagick)";
        xvfb_ = std::make_unique<Xvfb>(screen);
        scratch_ = std::make_unique<test_support::Scratch>();
        folder_ = scratch_->dir().string();
    }

    std::string frame_log() const { return folder_ + "/frames.log"; }
    // What the last run started has written to standard output and error.
    std::string output() const { return running_ ? running_->output() : ""; }
    int frames_shown() const {
        const std::string log = read_file(frame_log());
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    // Starts crtcard in the window, ending the run started before.
    process::Running& start(const std::vector<std::string>& words) {
        process::Options options =
            test_support::window_command(CRTCARD_BINARY, words, xvfb_->display());
        options.env.insert(options.env.end(),
                           {{"SDL_AUDIODRIVER", "dummy"}, {"CRTCARD_FRAME_LOG", frame_log()}});
        unlink(frame_log().c_str());
        running_.reset();
        running_ = std::make_unique<process::Running>(options);
        return *running_;
    }

    std::string run_tool(const std::vector<std::string>& args) {
        process::Options options = test_support::window_command(
            args.front(), std::vector<std::string>(args.begin() + 1, args.end()), xvfb_->display());
        options.timeout_ms = 30000;
        const process::Result result = process::run(options);
        return result.failure.empty() ? result.standard_output : "";
    }

    // Waits until the clock has shown its first reading after the melody (the second picture
    // the window logs), when the card is complete; the window's X id, or "" if it never came.
    std::string wait_for_clock(const process::Running& run) {
        const auto until = Clock::now() + 40s;
        while (Clock::now() < until && !run.ended()) {
            if (frames_shown() >= 2) {
                const std::string ids = run_tool({"xdotool", "search", "--name", "^crtcard - "});
                if (!ids.empty())
                    return ids.substr(0, ids.find('\n'));
            }
            std::this_thread::sleep_for(20ms);
        }
        return "";
    }

    // The window, or with a crop geometry (WxH+X+Y) that part of it.
    std::optional<Picture> screenshot(const std::string& window, const std::string& crop = "") {
        const std::string path = folder_ + "/screen.ppm";
        std::vector<std::string> args = {"import", "-window", window, "-depth", "8"};
        if (!crop.empty())
            args.insert(args.end(), {"-crop", crop});
        args.push_back("ppm:" + path);
        run_tool(args);
        return read_ppm(path);
    }

    std::optional<png_reader::DecodedPng> headless_card(std::vector<std::string> words,
                                                        const std::string& clock) {
        const std::string path = folder_ + "/headless_" + clock + ".png";
        words.insert(words.begin(), {"--png", path, "--clock", clock});
        process::Options options = test_support::window_command(CRTCARD_BINARY, words);
        options.timeout_ms = 60000;
        const process::Result result = process::run(options);
        headless_summary_ = result.summary();
        if (!result.exited_with(0))
            return std::nullopt;
        return png_reader::decode_file(path);
    }

    std::unique_ptr<Xvfb> xvfb_;
    std::unique_ptr<test_support::Scratch> scratch_;
    std::string folder_;
    std::string headless_summary_; // how the last headless run ended
    // Declared after the server, so that the run ends before the server does.
    std::unique_ptr<process::Running> running_;
};

struct ScreenCase {
    const char* name;
    std::vector<std::string> words;          // in the window, after --clock
    std::vector<std::string> headless_words; // the same card with --png
    bool whole_screen;                       // the root window; else the program's own window
    int x0, y0, scale;                       // where the card lies in the screenshot
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.name;
}

class NativeCard : public NativeScreen, public testing::WithParamInterface<ScreenCase> {};

// The clock's digits show a later second on screen than in the headless picture, which keeps
// virtual time; they alone are left out, in a block found from two headless pictures of
// different times of day, and the block is checked to be small (under 2% of the card: 1.2%
// at 320x200, 0.34% at 1920x1080).
TEST_P(NativeCard, OnScreenEqualsTheHeadlessPicturePixelForPixel) {
    const ScreenCase& c = GetParam();
    start_server("1920x1080");
    if (IsSkipped())
        return;
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    const auto card = headless_card(c.headless_words, "12:00:00");
    const auto other_clock = headless_card(c.headless_words, "23:59:33");
    ASSERT_TRUE(card && other_clock) << "no headless card: " << headless_summary_;

    std::vector<std::string> words = {"--clock", "12:00:00"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    process::Running& run = start(words);
    const std::string window = wait_for_clock(run);
    ASSERT_FALSE(window.empty()) << "no window with the card: " << output();
    const std::optional<Picture> screen = screenshot(c.whole_screen ? "root" : window);
    run.signal(SIGTERM);
    EXPECT_TRUE(run.wait(20s).exited_with(143)) << output();
    ASSERT_TRUE(screen) << "no screenshot";
    if (c.whole_screen) {
        ASSERT_EQ(screen->width, 1920);
        ASSERT_EQ(screen->height, 1080);
    } else {
        ASSERT_EQ(screen->width, card->width * c.scale);
        ASSERT_EQ(screen->height, card->height * c.scale);
    }

    const Block clock = clock_block(*card, *other_clock);
    ASSERT_GT(clock.area(), 0);
    EXPECT_LT(clock.area(), int64_t{card->width} * card->height / 50)
        << "the clock's block is " << clock.right - clock.left + 1 << "x"
        << clock.bottom - clock.top + 1;
    const Comparison comparison = compare_exactly(*screen, *card, c.x0, c.y0, c.scale, clock);
    EXPECT_EQ(comparison.wrong, 0) << comparison.first_wrong << "; " << comparison.wrong << " of "
                                   << comparison.compared << " pixels wrong";
    EXPECT_GT(comparison.compared, int64_t{screen->width} * screen->height * 99 / 100);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cards, NativeCard, testing::Values(
    // The display's own size: VGA at 1920x1080, one card pixel per screen pixel.
    ScreenCase{"Native",           {"--native"},           {"--size", "1920x1080"}, true, 0, 0, 1},
    // A mode word: the classic mode at the largest whole scale, centred on black; CGA's
    // pixels are square here, without the 4:3 correction.
    ScreenCase{"NativeVgaHi",      {"--native", "VGA", "VGAHI"}, {"VGA", "VGAHI"},  true, 320, 60, 2},
    ScreenCase{"NativeCgaC1",      {"--native", "CGA", "CGAC1"}, {"CGA", "CGAC1"},  true, 160, 40, 5},
    // A mode of the user's size in a window keeps its square pixels: 1000x500, not 4:3.
    ScreenCase{"SizeInAWindow",    {"--size", "1000x500"}, {"--size", "1000x500"},  false, 0, 0, 1},
    ScreenCase{"SizeScaledTwice",  {"--size", "600x300", "--scale", "2"}, {"--size", "600x300"}, false, 0, 0, 2}),
    test_support::case_name);
// clang-format on

// ---- too large ----

TEST_F(NativeScreen, ADisplayTooLargeForTheCardIsRefusedBeforeAnythingIsShown) {
    start_server("7680x4320");
    if (IsSkipped())
        return;
    if (xvfb_->display().empty())
        GTEST_SKIP() << "Xvfb does not start with a 7680x4320 screen";
    process::Running& run = start({"--native"});
    EXPECT_TRUE(run.wait(60s).exited_with(2)) << output();
    EXPECT_NE(output().find("crtcard: --native: display 0: 7680x4320 is too large for the card's "
                            "16-bit arithmetic: "),
              std::string::npos)
        << output();
    EXPECT_NE(output().find("; a MODE word shows a classic mode on it\n"), std::string::npos)
        << output();
    EXPECT_EQ(output().find("Graphics"), std::string::npos) << output();
    EXPECT_EQ(frames_shown(), 0);

    // With a mode word no size is taken from the display: VGAHI nine times (5760x4320) in
    // the middle of it. A part across the card's left edge, low on the screen, is compared.
    const auto card = headless_card({"VGA", "VGAHI"}, "12:00:00");
    const auto other_clock = headless_card({"VGA", "VGAHI"}, "23:59:33");
    ASSERT_TRUE(card && other_clock) << "no headless card";
    process::Running& classic = start({"--clock", "12:00:00", "--native", "VGA", "VGAHI"});
    const std::string window = wait_for_clock(classic);
    ASSERT_FALSE(window.empty()) << output();
    const std::string geometry = run_tool({"xdotool", "getwindowgeometry", window});
    const std::optional<Picture> part = screenshot("root", "360x360+780+3900");
    classic.signal(SIGTERM);
    EXPECT_TRUE(classic.wait(20s).exited_with(143)) << output();
    EXPECT_NE(geometry.find("Geometry: 7680x4320"), std::string::npos) << geometry;
    ASSERT_TRUE(part && part->width == 360 && part->height == 360) << "no screenshot";
    const Comparison comparison =
        compare_exactly(*part, *card, 960 - 780, -3900, 9, clock_block(*card, *other_clock));
    EXPECT_EQ(comparison.wrong, 0) << comparison.first_wrong;
    EXPECT_EQ(comparison.compared, 360 * 360);
}

} // namespace
