// What --measure reports of a capture, and its two forms: the text for a person and one JSON
// object for scripts. Both take the report's fields from one list (report_fields.h).
#pragma once

#include <string>
#include <vector>

#include "platform/measure/colour.h"

namespace measure {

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
    std::vector<int> cycles;       // the grating fields' cycle numbers, from the left
    std::vector<double> sharpness; // each field's stripe contrast; negative where not measured
    int resolved = 0;              // the finest cycle number resolved, or 0
    bool uniform_x = true, uniform_y = true;
    double worst_x = 0, worst_y = 0;
    double max_delta_e = 0, mean_delta_e = 0;
    bool has_levels = false;
    Levels levels;
    double levels_max_delta_e = 0, levels_mean_delta_e = 0;
    double match = 0;
};

std::string report_text(const Report& report);
std::string report_json(const Report& report);

} // namespace measure
