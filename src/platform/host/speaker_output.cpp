/*
 * Hands each tone to the log while recording, and to the live callback when it differs from the
 * last one, through state shared by the whole process.
 */
#include "platform/host/speaker_output.h"

#include "platform/host/speaker_log.h"
#include "platform/host/wav_writer.h"

namespace host::speaker_output {

namespace {

bool is_recording = false;
speaker::SpeakerLog log;
void (*live_output)(int frequency_hz) = nullptr;
int current_hz = 0;

} // namespace

void set_frequency(int frequency_hz, int64_t at_ms) {
    if (is_recording)
        log.set_frequency(frequency_hz, at_ms);
    if (frequency_hz == current_hz)
        return;
    current_hz = frequency_hz;
    if (live_output != nullptr)
        live_output(frequency_hz);
}

// A tone already sounding is not entered in the log, so this has to come before the first tone.
void start_recording() {
    is_recording = true;
}
bool recording() {
    return is_recording;
}

std::vector<uint8_t> recording_wav(int64_t end_ms) {
    const std::vector<int16_t> samples = log.render(speaker::default_sample_rate_hz, end_ms);
    return wav::encode_wav(samples, speaker::default_sample_rate_hz);
}

void set_live_output(void (*live)(int frequency_hz)) {
    live_output = live;
}

} // namespace host::speaker_output
