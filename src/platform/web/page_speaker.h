// The speaker as the page plays it: the same square wave as the window's sound, through the same
// DC blocker, rendered in pieces that the page schedules one right after the other, so that
// notes follow each other without a gap and the tone keeps its phase across them.
//
// Time is counted in sample frames from the run's start: the piece for the run's times from_ms
// to to_ms covers frames from_ms * rate / 1000 up to (not including) to_ms * rate / 1000, so
// pieces for times that meet have frames that meet.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/speaker/square_wave.h"

namespace web {

struct SoundPiece {
    int64_t first_frame = 0;
    std::vector<int16_t> samples;
};

class PageSpeaker {
  public:
    // After a tone stops, this much silence still goes through the DC blocker, whose output
    // decays back to zero in it; after that silence is not played at all.
    static constexpr int64_t tail_ms = 150;

    // 0: no sound at all (muted, or no audio output); every piece is empty.
    explicit PageSpeaker(int sample_rate_hz = 0);

    int sample_rate_hz() const { return sample_rate_hz_; }

    // The tone from the next frame rendered on; 0 is silence.
    void set_frequency(int frequency_hz);
    int frequency_hz() const { return frequency_hz_; }

    // The samples for the run's times from_ms to to_ms, fewer (or none) once the tail after a
    // tone is over.
    SoundPiece render(int64_t from_ms, int64_t to_ms);

    // True while a tone sounds or its tail is not yet over.
    bool sounding() const;

    // True once a tone was asked for with sound on, heard or not: a melody that the browser
    // kept silent is explained afterwards.
    bool asked_for_tone() const { return asked_for_tone_; }

  private:
    int64_t frame_at(int64_t ms) const;

    int sample_rate_hz_;
    int frequency_hz_ = 0;
    bool asked_for_tone_ = false;
    // Rendered at frequency 0 since the last tone; before the first tone there is no tail.
    int64_t silent_frames_ = INT64_MAX;
    speaker::SquareWave wave_;
    speaker::DcBlocker dc_blocker_;
};

} // namespace web
