// Finding the reference card in a capture: where each mode pixel lies, from the profiles of
// the whole picture first and then from the centres of the grid lines (grid_lines.h).
#pragma once

#include <optional>
#include <string>

#include "platform/measure/capture.h"
#include "platform/measure/placement.h"
#include "platform/measure/reference.h"

namespace measure {

// The capture's luminance, Rec. 709 weights on its 8-bit values.
Plane luminance_of(const Capture& capture);

// nullopt with a reason when no card of the reference's mode is found.
std::optional<Placement> locate(const Plane& capture, const Reference& reference,
                                std::string& reason);

} // namespace measure
