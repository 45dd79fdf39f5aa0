// Captures of the card made at test time with the tools of the field (ffmpeg's scale filter,
// ImageMagick's resize filters, crop, pad, gamma, JPEG), each with the true place of the
// mode's screen in it, for the measurement's tests.
#pragma once

#include <string>
#include <vector>

#include "platform/measure/measure.h"

namespace test_support {

struct CaptureCase {
    const char* name;
    const char* mode;      // the words, such as "VGA VGAHI"
    const char* command;   // a shell command with {in} and {out}
    const char* extension; // of {out}: "png" or "jpg"
    // Where the mode's screen truly lies in the capture, in capture pixels.
    double left, top, right, bottom;
    bool nearest;              // a nearest-neighbour scaler (looser edge tolerance)
    bool uniform_x, uniform_y; // whether each mode pixel got the same whole count
};

// The card of the words as crtcard --png writes it, its clock at 12:00:00 so that every run
// makes the same picture, in a directory of the test's own.
std::string card_picture(const std::string& words);

// The capture made by the case's command from the card, in a file named stem; fails the test
// when a tool fails.
std::string make_capture(const CaptureCase& c, const std::string& stem = "capture");

// The placement that the truth of a case gives, for the numbers computed at the true place.
measure::Placement true_placement(const CaptureCase& c, const measure::Reference& reference);

// Checks every number of a report against the case's truth.
void expect_truth(const CaptureCase& c, const measure::Reference& reference,
                  const measure::Report& report);

measure::Reference reference_for(const std::string& words);

// Makes the case's capture and measures it: every number as expect_truth checks it, and the
// gratings' contrasts within 0.05 of those the same capture gives at the true placement.
void expect_measured_truly(const CaptureCase& c);

} // namespace test_support
