/*
 * Turns stretches of the run's time into samples. The wave, the DC blocker and the count of silent
 * frames carry over from one render to the next, so stretches have to be rendered in playing
 * order.
 */
#include "platform/web/page_speaker.h"

#include <algorithm>

namespace web {

PageSpeaker::PageSpeaker(int sample_rate_hz) : sample_rate_hz_(std::max(sample_rate_hz, 0)) {}

int64_t PageSpeaker::frame_at(int64_t ms) const {
    return ms * sample_rate_hz_ / 1000;
}

void PageSpeaker::set_frequency(int frequency_hz) {
    frequency_hz_ = std::max(frequency_hz, 0);
    if (frequency_hz_ > 0) {
        asked_for_tone_ = asked_for_tone_ || sample_rate_hz_ > 0;
        silent_frames_ = 0;
    }
}

bool PageSpeaker::sounding() const {
    return sample_rate_hz_ > 0 && (frequency_hz_ > 0 || silent_frames_ < frame_at(tail_ms));
}

SoundPiece PageSpeaker::render(int64_t from_ms, int64_t to_ms) {
    SoundPiece piece;
    piece.first_frame = frame_at(from_ms);
    if (sample_rate_hz_ == 0 || to_ms <= from_ms)
        return piece;
    // The difference of two rounded-down positions, so that pieces meet: at 44100 Hz, 9 to 10 ms
    // gives 441 - 396 = 45 frames.
    int64_t frames = frame_at(to_ms) - piece.first_frame;
    if (frequency_hz_ == 0) {
        // Before the first tone silent_frames_ is INT64_MAX, so the difference is negative and the
        // piece stays empty.
        frames = std::min(frames, std::max<int64_t>(frame_at(tail_ms) - silent_frames_, 0));
        silent_frames_ += frames;
    }
    piece.samples.resize(static_cast<size_t>(frames));
    speaker::generate(wave_, frequency_hz_, sample_rate_hz_, speaker::default_amplitude,
                      piece.samples);
    speaker::block_dc(dc_blocker_, piece.samples);
    return piece;
}

} // namespace web
