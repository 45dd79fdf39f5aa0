// The measurement on screenshots of crtcard's own window: each case starts an X server of its
// own, shows the card in a window of a known size, takes the window's contents straight from
// the X server, writes them as a PNG and measures that. The window's placement of the picture
// is the truth the numbers are checked against.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "platform/measure/measure.h"
#include "platform/scaling/layout.h"
#include "support/capture_fixtures.h"
#include "support/card_window.h"
#include "support/case_names.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/screenshot.h"
#include "support/xvfb.h"

namespace {

using test_support::PrintTo;

using namespace std::chrono_literals;

struct WindowCase {
    const char* name;
    const char* words;   // the adapter and mode, such as "VGA VGAHI"
    const char* options; // before them, such as "--scale 2"
    const char* desktop; // the X server's screen
    scaling::Size window;
    // Where the window puts the mode's whole screen.
    scaling::Rect picture;
    // Whether the window copies pixels in that direction (a whole-number scale, nothing
    // blended), where the edges are only known to within the nearest-neighbour tolerance.
    bool copying_x, copying_y;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
    *out << c.options << (*c.options != '\0' ? " " : "") << c.words << " on " << c.desktop;
}

std::vector<std::string> split(const std::string& text) {
    std::istringstream words(text);
    std::vector<std::string> result;
    for (std::string word; words >> word;)
        result.push_back(word);
    return result;
}

class WindowCapture : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowCapture, PictureIsWhereTheWindowPutIt) {
    const WindowCase& c = GetParam();
    if (const std::string missing = test_support::missing_window_tools(); !missing.empty())
        GTEST_SKIP() << missing;
    test_support::Xvfb xvfb(c.desktop);
    ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
    const test_support::Scratch scratch;

    const std::string frame_log = scratch.path("frames.log");
    std::vector<std::string> args = split(c.options);
    for (const std::string& word : split(c.words))
        args.push_back(word);
    process::Options options = test_support::window_command(CRTCARD_BINARY, args, xvfb.display());
    options.env.insert(options.env.end(),
                       {{"CRTCARD_FRAME_LOG", frame_log}, {"SDL_AUDIODRIVER", "dummy"}});
    process::Running run(options);
    // The first picture is the whole card, before the melody.
    const std::string window = test_support::wait_for_card_window(run, xvfb.display(), frame_log);
    ASSERT_FALSE(window.empty()) << "no window with the card: " << run.output();
    const std::optional<test_support::Picture> screen =
        test_support::capture_window(xvfb.display(), window);
    run.signal(SIGTERM);
    EXPECT_TRUE(run.wait(20s).exited_with(143)) << run.output();
    ASSERT_TRUE(screen) << "no screenshot";

    const measure::Reference reference = test_support::reference_for(c.words);
    ASSERT_EQ(screen->width, c.window.width);
    ASSERT_EQ(screen->height, c.window.height);
    // The window's own rule for the picture's place in a window of that size.
    ASSERT_EQ(scaling::picture_rect(c.window, reference.width, reference.height, true), c.picture);

    measure::Capture shot{screen->width, screen->height, screen->bytes, {}};
    const std::string png = scratch.path("screenshot.png");
    ASSERT_TRUE(test_support::write_file(png, measure::encode_png(shot)));
    std::string reason;
    const std::optional<measure::Capture> capture = measure::read_capture(png, reason);
    ASSERT_TRUE(capture) << reason;
    const measure::Report report = measure::measure_capture(*capture, reference, false);

    ASSERT_TRUE(report.found) << report.reason;
    const double left = c.picture.x, right = c.picture.x + c.picture.width;
    const double top = c.picture.y, bottom = c.picture.y + c.picture.height;
    const double edge_x = c.copying_x ? 0.6 : 0.25;
    const double edge_y = c.copying_y ? 0.6 : 0.25;
    EXPECT_NEAR(report.left, left, edge_x);
    EXPECT_NEAR(report.right, right, edge_x);
    EXPECT_NEAR(report.top, top, edge_y);
    EXPECT_NEAR(report.bottom, bottom, edge_y);
    EXPECT_NEAR(report.scale_x / (c.picture.width / double(reference.width)), 1, 0.001);
    EXPECT_NEAR(report.scale_y / (c.picture.height / double(reference.height)), 1, 0.001);
    EXPECT_NEAR(report.aspect_error_percent, 0, 0.1);
    EXPECT_EQ(report.crop_left, 0);
    EXPECT_EQ(report.crop_top, 0);
    EXPECT_EQ(report.crop_right, 0);
    EXPECT_EQ(report.crop_bottom, 0);
    EXPECT_TRUE(report.uniform_x) << "worst " << report.worst_x;
    EXPECT_TRUE(report.uniform_y) << "worst " << report.worst_y;
    if (HasFailure()) {
        const std::string kept = testing::TempDir() + "crtcard-window-capture-" + c.name + ".png";
        std::filesystem::copy_file(png, kept, std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << "the screenshot is kept in " << kept << "\n"
                      << measure::report_text(report);
    }
}

// clang-format off
// EGAHI at --scale 2 is 1280 wide, whole, and 960 high, 350 rows stretched smoothly; CGAC1
// full screen is letter-boxed to 1280x960 on the 1280x1024 screen, 4 times across and 4.8
// times down.
INSTANTIATE_TEST_SUITE_P(Windows, WindowCapture, testing::Values(
    //          name                  words        options         desktop      window        picture               copying_x copying_y
    WindowCase{"EGAHI_scale2",       "EGA EGAHI", "--scale 2",    "1280x1024", {1280,  960}, {0,  0, 1280,  960}, true,     false},
    WindowCase{"CGAC1_fullscreen",   "CGA CGAC1", "--fullscreen", "1280x1024", {1280, 1024}, {0, 32, 1280,  960}, true,     false}),
    test_support::case_name);

// The default window of VGAHI, which fits 640x480 once on that screen, pixel for pixel: with
// the slow runs.
INSTANTIATE_TEST_SUITE_P(Sweep, WindowCapture, testing::Values(
    WindowCase{"VGAHI_default",      "VGA VGAHI", "",             "1280x1024", { 640,  480}, {0,  0,  640,  480}, true,     true}),
    test_support::case_name);
// clang-format on

} // namespace
