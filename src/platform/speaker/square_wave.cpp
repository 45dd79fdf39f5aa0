#include "platform/speaker/square_wave.h"

#include <algorithm>

namespace speaker {

namespace {
constexpr uint32_t half_cycle = uint32_t{1} << (cycle_shift - 1);
}

void generate(SquareWave& state, int frequency_hz, int sample_rate_hz, int16_t amplitude,
              std::span<int16_t> out) {
    if (frequency_hz <= 0 || sample_rate_hz <= 0 ||
        int64_t{frequency_hz} * 2 > int64_t{sample_rate_hz}) {
        std::fill(out.begin(), out.end(), int16_t{0});
        return;
    }
    const auto rate = static_cast<uint32_t>(sample_rate_hz);
    // The exact step, frequency_hz * 2^32 / sample_rate_hz units, as whole units and a
    // fraction in 1 / rate units. Below half the rate the whole part fits in 32 bits.
    const uint64_t scaled_step = uint64_t{static_cast<uint32_t>(frequency_hz)} << cycle_shift;
    const auto whole_step = static_cast<uint32_t>(scaled_step / rate);
    const auto fraction_step = static_cast<uint32_t>(scaled_step % rate);
    const int16_t high = std::clamp<int16_t>(amplitude, 0, INT16_MAX);
    const auto low = static_cast<int16_t>(-high);

    uint32_t phase = state.phase;
    // A remainder left by another sample rate is meaningless in this one.
    uint32_t remainder = state.remainder < rate ? state.remainder : 0;
    for (int16_t& sample : out) {
        sample = phase < half_cycle ? high : low;
        phase += whole_step; // wraps at the end of each cycle
        remainder += fraction_step;
        if (remainder >= rate) {
            remainder -= rate;
            ++phase;
        }
    }
    state.phase = phase;
    state.remainder = remainder;
}

void block_dc(DcBlocker& state, std::span<int16_t> samples) {
    int64_t output = state.previous_output;
    int32_t previous_input = state.previous_input;
    for (int16_t& sample : samples) {
        const int32_t input = sample;
        output += (int64_t{input - previous_input} << dc_blocker_fraction_bits) -
                  (output >> dc_blocker_pole_shift);
        previous_input = input;
        const int64_t rounded =
            (output + (int64_t{1} << (dc_blocker_fraction_bits - 1))) >> dc_blocker_fraction_bits;
        sample = static_cast<int16_t>(std::clamp<int64_t>(rounded, INT16_MIN, INT16_MAX));
    }
    state.previous_output = output;
    state.previous_input = previous_input;
}

} // namespace speaker
