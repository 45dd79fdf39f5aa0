// The match figure: how much of the reference's structure a placed capture explains. The
// screen is read in cells of whole mode pixels, at least a capture pixel wide, spread evenly
// over what the capture shows (the clock's and the adapter's name's blocks left out, since
// their text differs from card to card of one picture); for each colour channel the cells'
// means in the capture are correlated with the reference's, and the figure is the share of
// the reference's variance that those correlations explain:
//   match = sum over channels of max(0, r_c)^2 var_c / sum of var_c,
// 0 to 1, unchanged by a gain and an offset in each channel.
#pragma once

#include "platform/measure/capture.h"
#include "platform/measure/grid_lines.h"
#include "platform/measure/reference.h"

namespace measure {

// About cells cells of the screen, placed by the maps x and y in picture (the capture, or the
// straightened picture when shown says which of its points come from the capture).
template <typename Map>
double structure_match(const Capture& picture, const Reference& reference, const Map& x,
                       const Map& y, int cells, const Straightening* shown = nullptr);

} // namespace measure
