// Finding the reference card in a capture: where each mode pixel lies, from the profiles of
// the whole picture first, then from the centres of the grid lines (grid_lines.h), then the
// frame of a turned, keystoned or bowed picture (frame_fit.h), which straightens it.
#pragma once

#include <optional>
#include <string>

#include "platform/measure/capture.h"
#include "platform/measure/placement.h"
#include "platform/measure/reference.h"

namespace measure {

// The capture's luminance, Rec. 709 weights on its 8-bit values.
Plane luminance_of(const Capture& capture);

// false with the reason when the capture is too small to hold a card, or blank.
bool could_hold_a_card(const Plane& capture, std::string& reason);

// A first placement: the capture's tilt, and the axis maps in the capture turned back by it.
struct Start {
    double tilt_degrees = 0; // counter-clockwise as one looks at it
    AxisMap x, y;
};

// The tilt and the best placement of the whole card by the profiles; nullopt with a reason
// when nothing in the capture resembles the card.
std::optional<Start> coarse_start(const Plane& capture, const Reference& reference,
                                  std::string& reason);

// Axis maps moved to where the profiles of what both pictures show agree best, within a few
// percent of where they were, in a capture already upright.
void refine_axes(const Plane& capture, const Reference& reference, AxisMap& x, AxisMap& y);

// The placement, and the picture its axis maps refer to: the straightened capture when it is
// not upright (then placement.straightening says how it was made), else empty, for the
// capture itself.
struct Located {
    Placement placement;
    Plane plane;
    Capture colours;
};

// The capture straightened by a frame known beforehand (a test's truth), with the grid found
// in it.
Located located_in_frame(const Capture& capture, const Reference& reference, const Frame& frame);

// nullopt with a reason when no card of the reference's mode is found; from start when given,
// else from the coarse start of this reference.
std::optional<Located> locate(const Capture& capture, const Plane& luminance,
                              const Reference& reference, std::string& reason,
                              const Start* start = nullptr);

} // namespace measure
