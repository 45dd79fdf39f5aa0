/*
 * Sends frequency changes to the recording's log and to the current display, which hears only of
 * those that differ from current_hz.
 */
#include "platform/speaker/output.h"

#include "platform/backend.h"
#include "platform/speaker/log.h"

namespace speaker::output {

namespace {

bool is_recording = false;
speaker::SpeakerLog log;
int current_hz = 0;

} // namespace

void set_frequency(int frequency_hz, int64_t at_ms) {
    // Comes before the repeat check so that repeating a tone set before recording began still logs
    // it.
    if (is_recording)
        log.set_frequency(frequency_hz, at_ms);
    if (frequency_hz == current_hz)
        return;
    current_hz = frequency_hz;
    const backend::Display* display = backend::current().display;
    if (display != nullptr && display->set_frequency != nullptr)
        display->set_frequency(frequency_hz);
}

void start_recording() {
    is_recording = true;
}
bool recording() {
    return is_recording;
}

std::vector<int16_t> recorded_samples(int64_t end_ms) {
    return log.render(speaker::default_sample_rate_hz, end_ms);
}

} // namespace speaker::output
