// crtcard --measure: reads a capture of the card back and says where the card lies in it,
// how it was scaled, cut and coloured, and how sharp it came through. It draws nothing on
// screen, reads no keyboard and plays no sound. The module's files, one job each:
//   capture      reading the picture file (PNG, JPEG) and writing the annotated copy's PNG
//   placement    where the reference lies in the capture: the maps and the lines found
//   locate       finding that placement: coarse placement, refinement, then the grid fit
//   grid_lines   each grid line's centre in the capture, and the straight fit through them
//   measure      the report's numbers from that placement (this header)
//   colour       CIELAB, CIEDE2000 and the fit of the capture's levels
//   report       the report's fields (report_fields), its text (report_text) and JSON
//                (report_json)
//   annotation   the capture with what was found drawn over it
//   module       the module's entry: one --measure run, from the file to the exit status
#pragma once

#include "platform/measure/capture.h"
#include "platform/measure/locate.h"
#include "platform/measure/reference.h"
#include "platform/measure/report.h"

namespace measure {

// Every number of the report from a placement of the reference in the capture.
Report measure_placement(const Plane& capture, const Capture& colours, const Reference& reference,
                         const Placement& placement, bool levels);

// Every number of the report for a capture whose screen lies as a frame known beforehand says
// (a test's truth), read as the report for the capture would read it.
Report measure_in_frame(const Capture& capture, const Reference& reference, const Frame& frame,
                        bool levels);

// The report for a capture: found false with the reason when there is no card in it.
Report measure_capture(const Capture& capture, const Reference& reference, bool levels,
                       Placement* placement = nullptr);

} // namespace measure
