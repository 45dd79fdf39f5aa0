// The start-up melody as --wav records it in a headless run, where time is virtual: every
// tone's frequency and length read back from the samples, exactly, with no timing to allow for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/crtcard_run.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

using test_support::Scratch;

// Ten notes back to back: six of 419 ms and four of 838 ms of tone.
constexpr int expected_hz[] = {330, 392, 494, 392, 440, 392, 370, 494, 440, 330};
constexpr int expected_ms[] = {419, 419, 419, 419, 838, 419, 419, 838, 838, 838};

struct Recording {
    int sample_rate_hz = 0;
    std::vector<int16_t> samples;
};

// The canonical 44-byte header of a mono 16-bit PCM file, then the samples.
Recording read_wav(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    Recording recording;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return recording;
    const auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i]));
    };
    recording.sample_rate_hz =
        static_cast<int>(byte(24) | byte(25) << 8 | byte(26) << 16 | byte(27) << 24);
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        recording.samples.push_back(static_cast<int16_t>(byte(i) | byte(i + 1) << 8));
    return recording;
}

struct Tone {
    int frequency_hz;
    int start_ms;
    int duration_ms;
};

// A run of half-periods of one length (within a sample either way): one tone. The edges are
// the samples where the square wave changes sign.
struct Run {
    size_t first_edge; // index into the edges
    size_t last_edge;
};

// The tones of a phase-continuous square wave whose tones follow one another without a gap.
// A tone's frequency comes from its whole half-periods; the sample where one tone gives way to
// the next lies inside the half-period between their runs, where the phase still advances by
// exactly half a cycle: (b - p) * f1 + (q - b) * f2 = (q - p half-periods) * rate / 2.
std::vector<Tone> tones_of(const Recording& recording) {
    const std::vector<int16_t>& s = recording.samples;
    const double rate = recording.sample_rate_hz;
    size_t first = 0;
    while (first < s.size() && s[first] == 0)
        ++first;
    size_t last = s.size();
    while (last > first && s[last - 1] == 0)
        --last;
    std::vector<size_t> edges = {first};
    for (size_t i = first + 1; i < last; ++i)
        if ((s[i] > 0) != (s[i - 1] > 0))
            edges.push_back(i);
    edges.push_back(last);

    std::vector<Run> runs;
    size_t start = 0;
    for (size_t k = 1; k + 1 < edges.size(); ++k) {
        const double mean = static_cast<double>(edges[k] - edges[start]) / (k - start);
        if (std::abs(static_cast<double>(edges[k + 1] - edges[k]) - mean) > 1.5) {
            runs.push_back({start, k});
            start = k;
        }
    }
    runs.push_back({start, edges.size() - 1});
    // A half-period that holds the change of tone is a run of its own, or two; drop those.
    std::vector<Run> long_runs;
    for (const Run& run : runs)
        if (run.last_edge - run.first_edge >= 8)
            long_runs.push_back(run);

    std::vector<int> hz;
    for (const Run& run : long_runs) {
        // Without the run's first and last half-period, which may be cut short.
        const size_t a = run.first_edge + 1;
        const size_t b = run.last_edge - 1;
        hz.push_back(static_cast<int>(
            std::lround(rate * static_cast<double>(b - a) / (2.0 * (edges[b] - edges[a])))));
    }
    std::vector<double> changes = {static_cast<double>(first)};
    for (size_t n = 0; n + 1 < long_runs.size(); ++n) {
        const double p = edges[long_runs[n].last_edge - 1];
        const double q = edges[long_runs[n + 1].first_edge + 1];
        const double halves =
            static_cast<double>(long_runs[n + 1].first_edge + 1 - (long_runs[n].last_edge - 1));
        const double f1 = hz[n];
        const double f2 = hz[n + 1];
        changes.push_back((halves * rate / 2 - q * f2 + p * f1) / (f1 - f2));
    }
    changes.push_back(static_cast<double>(last));

    std::vector<Tone> tones;
    const auto ms = [&](double sample) {
        return static_cast<int>(std::lround(sample * 1000 / rate));
    };
    for (size_t n = 0; n < long_runs.size(); ++n)
        tones.push_back({hz[n], ms(changes[n]), ms(changes[n + 1]) - ms(changes[n])});
    return tones;
}

TEST(Melody, TheRecordingHoldsEveryToneAtItsFrequencyForItsLength) {
    Scratch scratch;
    process::Options options = test_support::crtcard_at_terminal(
        {"--png", scratch.path("card.png"), "--wav", scratch.path("melody.wav"), "--clock",
         "12:00:00", "VGA", "VGAHI"});
    options.input = process::Input::null_device;
    options.standard_error = process::Output::pipe;
    options.timeout_ms = 60000;
    const process::Result result = process::run(options);
    ASSERT_TRUE(result.exited_with(0)) << result.summary();

    const Recording recording = read_wav(scratch.path("melody.wav"));
    ASSERT_EQ(recording.sample_rate_hz, 48000);
    const std::vector<Tone> tones = tones_of(recording);
    ASSERT_EQ(tones.size(), std::size(expected_hz));
    int start_ms = 0; // the card is drawn in no time: the melody starts the recording
    for (size_t n = 0; n < tones.size(); ++n) {
        EXPECT_EQ(tones[n].frequency_hz, expected_hz[n]) << "tone " << n;
        EXPECT_EQ(tones[n].start_ms, start_ms) << "tone " << n;
        EXPECT_EQ(tones[n].duration_ms, expected_ms[n]) << "tone " << n;
        start_ms += expected_ms[n];
    }
}

} // namespace
