// The PC speaker's sound as samples: a square wave at the frequency the program set, shared
// by the live audio output and the recording so that both play exactly the same tones.
#pragma once

#include <cstdint>
#include <span>

namespace speaker {

// About a quarter of full scale: clearly audible without being harsh.
constexpr int16_t default_amplitude = 8192;

// A cycle of the wave is 2^cycle_shift phase units; the wave is high in the first half of the
// cycle (top bit of the phase clear) and low in the second.
constexpr int cycle_shift = 32;

// Where the wave is in its cycle. The phase runs on across calls, frequency changes and
// silences, so a change of tone never doubles or cuts short a half-period.
struct SquareWave {
    uint32_t phase = 0;     // 2^cycle_shift units per cycle
    uint32_t remainder = 0; // the part of a unit carried over, in 1 / sample_rate_hz units
};

// Fills out with the wave at frequency_hz: +amplitude in the first half of each cycle,
// -amplitude in the second. The step per sample is exact (whole units plus a carried
// remainder), so the wave never drifts: at 1000 Hz and 48000 Hz each cycle is 24 samples high
// and 24 low, for ever. Frequency 0 (or below) is silence: zeros, with the phase kept.
// Frequencies above half the sample rate cannot be sampled; they would alias into tones the
// speaker never made, so they are silent too. amplitude is taken as 0 to 32767.
void generate(SquareWave& state, int frequency_hz, int sample_rate_hz, int16_t amplitude,
              std::span<int16_t> out);

// A first-order DC blocker, y[n] = x[n] - x[n-1] + pole * y[n-1], with pole = 1 - 2^-10: a
// corner of about 7.5 Hz at 48000 Hz, well below the speaker's lowest tone (19 Hz). The live
// output runs the wave through it so that no standing offset reaches the sound device: a tone
// cut part-way through a half-period leaves the average off zero, which speakers answer with a
// thump. The recording does not: the WAV file is the ideal square wave, sample for sample,
// which is what anyone measuring its tones expects.
struct DcBlocker {
    int32_t previous_input = 0;
    int64_t previous_output = 0; // scaled by 2^dc_blocker_fraction_bits
};
constexpr int dc_blocker_pole_shift = 10;
constexpr int dc_blocker_fraction_bits = 16;

// Filters samples in place, carrying the state from call to call.
void block_dc(DcBlocker& state, std::span<int16_t> samples);

} // namespace speaker
