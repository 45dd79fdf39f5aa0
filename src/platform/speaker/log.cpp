/*
 * Keeps frequency changes in time order, then fills the samples between neighbouring changes with
 * the earlier one's frequency. Both sides of a boundary use the same rounded position, so
 * stretches meet without gap or overlap.
 */
#include "platform/speaker/log.h"

#include <algorithm>

namespace speaker {

int64_t sample_position(int64_t at_ms, int sample_rate_hz) {
    return std::max<int64_t>(at_ms, 0) * sample_rate_hz / 1000;
}

void SpeakerLog::set_frequency(int frequency_hz, int64_t at_ms) {
    frequency_hz = std::max(frequency_hz, 0);
    at_ms = std::max<int64_t>(at_ms, 0);
    if (!changes_.empty())
        at_ms = std::max(at_ms, changes_.back().at_ms);
    // Entries at this same millisecond go before the comparison: with 440 at 0 and silence at 100,
    // setting 440 at 100 removes the silence and adds nothing.
    while (!changes_.empty() && changes_.back().at_ms == at_ms)
        changes_.pop_back();
    const int sounding = changes_.empty() ? 0 : changes_.back().frequency_hz;
    if (frequency_hz != sounding)
        changes_.push_back({at_ms, frequency_hz});
}

std::vector<int16_t> SpeakerLog::render(int sample_rate_hz, int64_t end_ms,
                                        int16_t amplitude) const {
    if (sample_rate_hz <= 0)
        return {};
    const int64_t total = sample_position(end_ms, sample_rate_hz);
    std::vector<int16_t> samples(static_cast<size_t>(total), 0);
    SquareWave wave;
    int frequency_hz = 0;
    int64_t from = 0;
    auto play_until = [&](int64_t until) {
        until = std::min(until, total);
        // Also drops stretches past the end, where until is clamped to total.
        if (until <= from)
            return;
        generate(wave, frequency_hz, sample_rate_hz, amplitude,
                 std::span<int16_t>(samples).subspan(static_cast<size_t>(from),
                                                     static_cast<size_t>(until - from)));
        from = until;
    };
    for (const Change& change : changes_) {
        play_until(sample_position(change.at_ms, sample_rate_hz));
        frequency_hz = change.frequency_hz;
    }
    // No later change ends the last one, so it is played out here.
    play_until(total);
    return samples;
}

} // namespace speaker
