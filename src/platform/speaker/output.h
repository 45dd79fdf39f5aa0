// Where the speaker's tone goes: the display's live sound, when it has any, and the recording
// that --wav writes when the run ends.
#pragma once

#include <cstdint>
#include <vector>

namespace speaker::output {

// 0 silences the speaker. at_ms is the run's own time of the change.
void set_frequency(int frequency_hz, int64_t at_ms);

// Records the speaker from the run's start, for recorded_samples.
void start_recording();
bool recording();

// The recording from the run's start up to end_ms, as 16-bit samples at
// speaker::default_sample_rate_hz (speaker_log.h).
std::vector<int16_t> recorded_samples(int64_t end_ms);

} // namespace speaker::output
