// The annotated copy (--annotate): the capture with what the measurement found drawn over it,
// where the capture shows it (through the straightening of a turned, keystoned or bowed
// capture), and a legend of the colours with the report's main figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/measure/capture.h"
#include "platform/measure/placement.h"
#include "platform/measure/reference.h"
#include "platform/measure/report.h"

namespace measure {

// An 8 by 8 font: char_count glyphs of eight row bytes from first_char on, bit 7 the leftmost
// pixel (the program's own, which the start-up hands over).
struct LegendFont {
    const uint8_t (*glyphs)[8] = nullptr;
    int first_char = 0;
    int char_count = 0;
};

// The capture with the found grid (magenta, and a short red mark where each line was seen),
// the screen's border (green), the circle (cyan) and the measured fields (yellow); below it a
// black strip with the legend of those colours and the report's main figures (none without a
// font).
Capture annotated(const Capture& capture, const Reference& reference, const Placement& placement,
                  const Report& report, const LegendFont& font);

// The legend's lines: what each colour marks, then the main figures.
std::vector<std::string> legend_lines(const Report& report);

} // namespace measure
