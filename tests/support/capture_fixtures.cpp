/*
 * Makes captures of the card and checks what the measurement says about them. The crtcard program
 * writes a picture of a mode, a case's shell command turns it into a capture, and the measured
 * report is compared with the true edges the case states. The reference is rendered in this
 * process from the same mode words as the picture, so the two describe the same screen. The
 * gratings' contrasts have no stated truth and are compared with a second measurement at the true
 * placement.
 */
#include "support/capture_fixtures.h"

#include <cmath>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/measure/capture.h"
#include "platform/startup/reference_card.h"
#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"

namespace test_support {

namespace {

std::string directory() {
    return test_scratch().dir().string();
}

// The search resumes after the inserted value, so a value that contains the key is not replaced
// again. The key must not be empty, or the loop would never end.
std::string replaced(std::string text, const std::string& key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// Whole mode pixels of which less than half lies inside 0 to extent.
void missing(double low, double high, int mode_extent, int capture_extent, int& before,
             int& after) {
    const double scale = (high - low) / mode_extent;
    before = after = 0;
    for (int c = 0; c < mode_extent; ++c) {
        // The centre decides whether a pixel counts as lost. With low at -2.5 and a scale of 1 the
        // first centres are -2, -1 and 0, so before is 2: a centre exactly on the edge still
        // counts as shown.
        const double centre = low + scale * (c + 0.5);
        if (centre < 0)
            ++before;
        if (centre > capture_extent)
            ++after;
    }
}

} // namespace

// The words "VGA VGAHI" become the file name VGA_VGAHI.png but reach crtcard as two separate
// arguments. A failed run marks the test as failed, yet the path is still returned.
std::string card_picture(const std::string& words) {
    std::string name = words;
    for (char& c : name)
        if (c == ' ')
            c = '_';
    const std::string path = directory() + "/" + name + ".png";
    std::vector<std::string> args = {"--png", path, "--clock", "12:00:00"};
    std::istringstream split(words);
    for (std::string word; split >> word;)
        args.push_back(word);
    const process::Result result = process::run(crtcard_command(args));
    EXPECT_TRUE(result.exited_with(0)) << words << ": " << result.summary();
    return path;
}

std::string make_capture(const CaptureCase& c, const std::string& stem) {
    const std::string in = card_picture(c.mode);
    const std::string out = directory() + "/" + stem + "." + c.extension;
    // The command receives quoted "$1" and "$2" rather than the paths themselves, so spaces or
    // shell characters in a path do no harm.
    const std::string command = replaced(replaced(c.command, "{in}", "\"$1\""), "{out}", "\"$2\"");
    // The argument after the command becomes $0, so the extra "sh" is needed to make in and out $1
    // and $2.
    process::Options options = process::command("/bin/sh", {"-c", command, "sh", in, out});
    options.timeout_ms = 60000;
    const process::Result result = process::run(options);
    EXPECT_TRUE(result.exited_with(0)) << command << ": " << result.summary();
    return out;
}

measure::Reference reference_for(const std::string& words) {
    measure::Reference reference;
    startup::reference_card::Request request;
    std::istringstream split(words);
    for (std::string word; split >> word;)
        request.words.push_back(word);
    std::string console;
    EXPECT_EQ(startup::reference_card::render(request, reference, console), 0) << console;
    return reference;
}

measure::Placement true_placement(const CaptureCase& c, const measure::Reference& reference) {
    measure::Placement placement;
    // Each axis is an origin and the capture pixels per mode pixel: left 100 and right 1380 for a
    // mode 640 wide give {100, 2}.
    placement.x = {c.left, (c.right - c.left) / reference.width};
    placement.y = {c.top, (c.bottom - c.top) / reference.height};
    return placement;
}

void expect_truth(const CaptureCase& c, const measure::Reference& reference,
                  const measure::Report& report) {
    // A fatal assertion leaves only this function; the caller carries on.
    ASSERT_TRUE(report.found) << report.reason;
    const double edge = c.nearest ? 0.6 : 0.25;
    EXPECT_NEAR(report.left, c.left, edge);
    EXPECT_NEAR(report.right, c.right, edge);
    EXPECT_NEAR(report.top, c.top, edge);
    EXPECT_NEAR(report.bottom, c.bottom, edge);
    const double scale_x = (c.right - c.left) / reference.width;
    const double scale_y = (c.bottom - c.top) / reference.height;
    // Comparing the ratio with 1 makes the tolerance relative, 0.1% at any scale.
    EXPECT_NEAR(report.scale_x / scale_x, 1, 0.001);
    EXPECT_NEAR(report.scale_y / scale_y, 1, 0.001);
    const double shown = (c.right - c.left) / (c.bottom - c.top);
    // If the screen is shown at 1.6 and 4:3 is intended, the error is 100 * (1.6 / 1.3333 - 1),
    // about 20 percent.
    EXPECT_NEAR(report.aspect_error_percent, 100 * (shown / report.aspect_intended - 1), 0.1);
    int left = 0, right = 0, top = 0, bottom = 0;
    missing(c.left, c.right, reference.width, report.capture_width, left, right);
    missing(c.top, c.bottom, reference.height, report.capture_height, top, bottom);
    EXPECT_EQ(report.crop_left, left);
    EXPECT_EQ(report.crop_right, right);
    EXPECT_EQ(report.crop_top, top);
    EXPECT_EQ(report.crop_bottom, bottom);
    EXPECT_EQ(report.uniform_x, c.uniform_x) << "worst " << report.worst_x;
    EXPECT_EQ(report.uniform_y, c.uniform_y) << "worst " << report.worst_y;
}

void expect_measured_truly(const CaptureCase& c) {
    const measure::Reference reference = reference_for(c.mode);
    std::string reason;
    const std::optional<measure::Capture> capture = measure::read_capture(make_capture(c), reason);
    ASSERT_TRUE(capture) << reason;
    const measure::Report report = measure::measure_capture(*capture, reference, false);
    expect_truth(c, reference, report);
    // Same capture, but at the case's own placement, so a difference in contrast comes from the
    // placement found and not from the scaler's blur.
    const measure::Report truth = measure::measure_placement(
        measure::luminance_of(*capture), *capture, reference, true_placement(c, reference), false);
    ASSERT_EQ(report.sharpness.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(report.sharpness[i], truth.sharpness[i], 0.05) << "field " << i;
}

} // namespace test_support
