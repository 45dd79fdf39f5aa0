// The annotated copy (--annotate): the capture with what the measurement found drawn over it.
#pragma once

#include "platform/measure/capture.h"
#include "platform/measure/placement.h"
#include "platform/measure/reference.h"

namespace measure {

// The capture with the found grid (magenta, and a short red mark where each line was seen),
// the screen's border (green), the circle (cyan) and the measured fields (yellow).
Capture annotated(const Capture& capture, const Reference& reference, const Placement& placement);

} // namespace measure
