// Colour as the measurement compares it: sRGB to CIELAB under D65, the CIEDE2000 difference,
// and a capture's levels (gain, offset and gamma per channel) fitted and taken out.
#pragma once

#include <vector>

namespace measure {

// CIEDE2000 between two sRGB colours, each channel 0 to 255 (decimals: means of many pixels).
double delta_e_2000(const double a[3], const double b[3]);

// A solid area's colour in the reference and in the capture.
struct ColourPair {
    double want[3];
    double got[3];
};

// Per channel: got = gain * 255 * (want / 255)^gamma + offset.
struct Levels {
    double gain[3] = {1, 1, 1};
    double offset[3] = {0, 0, 0};
    double gamma[3] = {1, 1, 1};
};

// The levels that fit the pairs best, by least squares, each channel on its own.
Levels fit_levels(const std::vector<ColourPair>& pairs);

// The capture's value of one channel with the fitted levels taken out.
double undo_levels(double got, const Levels& levels, int channel);

} // namespace measure
