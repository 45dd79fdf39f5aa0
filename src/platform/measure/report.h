// What --measure reports of a capture, and its three forms: the text for a person, one JSON
// object for scripts and a line of comma-separated values for a spreadsheet. All take the
// report's fields from one list (report_fields.h).
#pragma once

#include <string>
#include <vector>

#include "platform/measure/colour.h"
#include "platform/measure/geometry.h"

namespace measure {

struct Report {
    bool found = false;
    std::string reason;
    bool other_card = false; // not found because the capture holds another card than the named
    std::string driver, mode;
    int width = 0, height = 0; // the mode's
    // How the mode was chosen: "words" (the command line's), "file" (the PNG's own texts) or
    // "search" (the best of every mode), and the modes that draw the same picture.
    std::string mode_from = "words";
    std::vector<std::string> equal_modes;
    double match = 0; // match.h
    // The best mode of another picture and its match, when the mode was searched.
    bool has_runner_up = false;
    std::string runner_up_mode;
    double runner_up_match = 0;
    int capture_width = 0, capture_height = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    double scale_x = 0, scale_y = 0;
    double aspect_shown = 0, aspect_intended = 0, aspect_error_percent = 0;
    int crop_left = 0, crop_top = 0, crop_right = 0, crop_bottom = 0;
    double linearity_x_percent = 0, linearity_y_percent = 0;
    // The grid lines' spacing in each third of the screen (left, centre, right; top, centre,
    // bottom) against the whole screen's, in %; NaN where a third holds too few lines.
    double zones_x_percent[3] = {}, zones_y_percent[3] = {};
    // Rotation, keystone and bow, when the screen's frame was measured.
    bool has_geometry = false;
    Geometry geometry;
    std::string size_of = "capture"; // what centre and size are in % of: "capture" or "bright area"
    std::vector<int> cycles;         // the grating fields' cycle numbers, from the left
    std::vector<double> sharpness;   // each field's stripe contrast; negative where not measured
    std::vector<double> period_mode, period_capture; // each field's stripe period, in pixels
    bool contrast_after_levels = false;
    int resolved = 0;                   // the finest cycle number resolved, or 0
    double resolved_capture_pixels = 0; // a cycle of it, in capture pixels; NaN when none
    // What the reader should know of the figures: a doubt, or where they come from.
    std::vector<std::string> notes;
    bool uniform_x = true, uniform_y = true;
    double worst_x = 0, worst_y = 0;
    double max_delta_e = 0, mean_delta_e = 0;
    bool has_levels = false;
    Levels levels;
    double levels_max_delta_e = 0, levels_mean_delta_e = 0;
};

// The contrast that a grating keeps to count as resolved (Michelson, after the levels).
constexpr double resolved_contrast = 0.5;

std::string report_text(const Report& report);
std::string report_json(const Report& report);
// One line of comma-separated values (RFC 4180: a value holding a comma, a double quote or a
// line break is quoted, its quotes doubled; lines end in CR LF), after the line of the
// columns' names when header is true. The first column is the capture's name, then whether a
// card was found and why not; every field of the report has its columns whether or not this
// report holds it, so that the lines of a series of captures line up under one header.
std::string report_csv(const Report& report, const std::string& capture, bool header);

} // namespace measure
