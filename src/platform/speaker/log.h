// The speaker's timeline for the recording: which frequency sounded from when, in the run's
// milliseconds, rendered at the end into the PCM samples of the whole run.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/speaker/square_wave.h"

namespace speaker {

constexpr int default_sample_rate_hz = 48000;

// The sample at which at_ms begins: at_ms * sample_rate_hz / 1000, rounded down. Tones are
// cut at these positions, so at 48000 Hz a tone of 419 ms is exactly 20112 samples.
int64_t sample_position(int64_t at_ms, int sample_rate_hz);

class SpeakerLog {
  public:
    struct Change {
        int64_t at_ms;
        int frequency_hz; // 0: silent
        bool operator==(const Change&) const = default;
    };

    // From at_ms on, the speaker sounds frequency_hz (0 or below: silent). The speaker is
    // silent until the first change. Times should not go backwards; one earlier than the
    // last change is taken as the time of the last change. Of several changes at the same
    // millisecond the last one counts.
    void set_frequency(int frequency_hz, int64_t at_ms);

    // The PCM of the run from 0 to end_ms: sample_position(end_ms) samples of one
    // phase-continuous square wave (see generate). Changes at or after end_ms are not heard.
    std::vector<int16_t> render(int sample_rate_hz, int64_t end_ms,
                                int16_t amplitude = default_amplitude) const;

    // The recorded changes, without repeats of the frequency already sounding.
    std::span<const Change> changes() const { return changes_; }

  private:
    std::vector<Change> changes_;
};

} // namespace speaker
