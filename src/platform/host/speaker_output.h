// Where the speaker's tone goes: the live audio output, when there is one, and the recording
// that --wav writes when the run ends.
#pragma once

#include <cstdint>
#include <vector>

namespace host::speaker_output {

// 0 silences the speaker. at_ms is the run's own time of the change.
void set_frequency(int frequency_hz, int64_t at_ms);

// Records the speaker from the run's start, for writing with recording_wav.
void start_recording();
bool recording();

// The recording from the run's start up to end_ms, as a WAV file's bytes.
std::vector<uint8_t> recording_wav(int64_t end_ms);

// The live output: called with every change of frequency. nullptr for none.
void set_live_output(void (*live)(int frequency_hz));

} // namespace host::speaker_output
