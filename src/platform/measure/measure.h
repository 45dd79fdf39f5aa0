// crtcard --measure: reads a capture of the card back and says where the card lies in it,
// how it was scaled, cut and coloured, and how sharp it came through. It draws nothing on
// screen, reads no keyboard and plays no sound.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/measure/capture.h"
#include "platform/measure/locate.h"
#include "platform/measure/reference.h"

namespace measure {

struct Request {
    std::string capture_path;
    bool json = false;
    bool levels = false; // --levels: colours after a per-channel fit
};

// Puts the annotated copy's PNG bytes where --annotate asked; false when it could not be
// written, the reason already given.
using AnnotationWriter = bool (*)(const std::vector<uint8_t>& png);

struct Levels {
    double gain[3] = {1, 1, 1};
    double offset[3] = {0, 0, 0};
    double gamma[3] = {1, 1, 1};
};

struct Report {
    bool found = false;
    std::string reason;
    std::string driver, mode;
    int width = 0, height = 0; // the mode's
    int capture_width = 0, capture_height = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    double scale_x = 0, scale_y = 0;
    double aspect_shown = 0, aspect_intended = 0, aspect_error_percent = 0;
    int crop_left = 0, crop_top = 0, crop_right = 0, crop_bottom = 0;
    double linearity_x_percent = 0, linearity_y_percent = 0;
    std::vector<double> sharpness;
    int resolved = 0;
    bool uniform_x = true, uniform_y = true;
    double worst_x = 0, worst_y = 0;
    double max_delta_e = 0, mean_delta_e = 0;
    bool has_levels = false;
    Levels levels;
    double levels_max_delta_e = 0, levels_mean_delta_e = 0;
    double match = 0;
};

// Every number of the report from a placement of the reference in the capture.
Report measure_placement(const Plane& capture, const Capture& colours, const Reference& reference,
                         const Placement& placement, bool levels);

// The report for a capture: found false with the reason when there is no card in it.
Report measure_capture(const Capture& capture, const Reference& reference, bool levels,
                       Placement* placement = nullptr);

std::string report_text(const Report& report);
std::string report_json(const Report& report);

// The capture with the found grid, border, circle and fields drawn over it.
Capture annotated(const Capture& capture, const Reference& reference, const Placement& placement);

// Reads the capture, measures it against the reference and writes the report on standard
// output; with a writer, also the annotated copy when the card was found. The process's exit
// status: 0 measured, 1 no card found or the capture or an output could not be written.
int measure_and_report(const Request& request, const Reference& reference,
                       AnnotationWriter annotation);

// CIEDE2000 between two sRGB colours.
double delta_e_2000(const double a[3], const double b[3]);

} // namespace measure
