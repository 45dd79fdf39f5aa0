/*
 * Checks the square-wave generator and the DC-blocking filter sample by sample. The phase and the
 * filter's memory live in the SquareWave and DcBlocker objects, so a test that passes one object
 * through several calls checks that the signal carries on across them. Most wave tests fill
 * buffers with play(), string them together with join() and reduce them with runs_of() to levels
 * and lengths, which are then compared with half-periods worked out by hand.
 */
#include "platform/speaker/square_wave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using speaker::block_dc;
using speaker::DcBlocker;
using speaker::generate;
using speaker::SquareWave;

constexpr int16_t amplitude = 8192;

// The defaulted comparison lets whole vectors of runs be compared with one EXPECT_EQ.
struct LevelRun {
    int16_t level;
    int length;
    bool operator==(const LevelRun&) const = default;
};

// GoogleTest finds this through the argument's namespace, so a failed comparison prints runs such
// as {8192 x24} instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const LevelRun& run) {
    return out << "{" << run.level << " x" << run.length << "}";
}

// The wave as runs of equal samples: a square wave's half-periods.
std::vector<LevelRun> runs_of(const std::vector<int16_t>& samples) {
    std::vector<LevelRun> runs;
    for (int16_t sample : samples) {
        // The empty test must come first, because back() on an empty vector is undefined. A new
        // run starts at length 0 and the increment below counts its first sample, so no samples
        // give no runs.
        if (runs.empty() || runs.back().level != sample)
            runs.push_back({sample, 0});
        ++runs.back().length;
    }
    return runs;
}

// The wave is taken by reference so that its phase carries over to the next call; a copy would
// restart every piece at the beginning of a cycle.
std::vector<int16_t> play(SquareWave& wave, int frequency_hz, int count, int rate = 48000) {
    std::vector<int16_t> samples(count);
    generate(wave, frequency_hz, rate, amplitude, samples);
    return samples;
}

// The first vector is taken by value, so the caller's own samples stay unchanged.
std::vector<int16_t> join(std::vector<int16_t> first, const std::vector<int16_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct PeriodCase {
    int frequency_hz;
    int sample_rate_hz;
    // In samples, sample_rate_hz / (2 * frequency_hz), which must divide evenly: 48000 / (2 *
    // 1000) = 24.
    int half_period;
};

void PrintTo(const PeriodCase& c, std::ostream* out) {
    *out << c.frequency_hz << " Hz at " << c.sample_rate_hz << " Hz";
}

class SquareWavePeriodTest : public testing::TestWithParam<PeriodCase> {};

TEST_P(SquareWavePeriodTest, HalfPeriodsOfWholeSamplesAreExactForEver) {
    const PeriodCase& c = GetParam();
    SquareWave wave;
    // Long enough for any drift of the phase step to show.
    const int count = c.sample_rate_hz * 10;
    const std::vector<LevelRun> runs = runs_of(play(wave, c.frequency_hz, count, c.sample_rate_hz));
    // Ten seconds at 48000 Hz with a half-period of 24 make 480000 / 24 = 20000 runs. The count is
    // asserted first, so a wrong wave stops here.
    ASSERT_EQ(runs.size(), static_cast<size_t>(count / c.half_period));
    for (size_t i = 0; i < runs.size(); ++i) {
        // A fresh wave starts high, so even runs are high and odd runs low.
        ASSERT_EQ(runs[i].level, i % 2 == 0 ? amplitude : -amplitude) << "run " << i;
        ASSERT_EQ(runs[i].length, c.half_period) << "run " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Frequencies, SquareWavePeriodTest,
                         testing::Values(PeriodCase{1000, 48000, 24}, PeriodCase{500, 48000, 48},
                                         PeriodCase{3000, 48000, 8}, PeriodCase{24000, 48000, 1},
                                         PeriodCase{441, 44100, 50}, PeriodCase{20, 8000, 200}),
                         [](const testing::TestParamInfo<PeriodCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, hence 1000HzAt48000.
                             return std::to_string(info.param.frequency_hz) + "HzAt" +
                                    std::to_string(info.param.sample_rate_hz);
                         });

TEST(SquareWave, UnevenPeriodsAlternateNeighbouringLengthsWithTheRightCycleCount) {
    // 1193 Hz at 48000 Hz: a half-period of 20.12 samples.
    SquareWave wave;
    const std::vector<LevelRun> runs = runs_of(play(wave, 1193, 48000));
    int high_runs = 0;
    // The last run is left out, as the end of the buffer could cut it short. It has index 2385 and
    // is low, so the count of high runs still reaches 1193.
    for (size_t i = 0; i + 1 < runs.size(); ++i) {
        EXPECT_TRUE(runs[i].length == 20 || runs[i].length == 21) << "run " << i;
        high_runs += runs[i].level > 0;
    }
    // After exactly one second the wave is back where it began.
    EXPECT_EQ(runs.size(), 2u * 1193);
    EXPECT_EQ(high_runs, 1193);
    // Exactly 0, not merely close: a rounded phase step would leave a remainder after 48000
    // samples.
    EXPECT_EQ(wave.phase, 0u);
    EXPECT_EQ(play(wave, 1193, 1)[0], amplitude);
}

TEST(SquareWave, PiecesPlayTheSameWaveAsOneCall) {
    SquareWave whole;
    const std::vector<int16_t> expected = play(whole, 1193, 5000);
    SquareWave pieces;
    std::vector<int16_t> played;
    // The sizes add up to the 5000 samples of the single call, and include single samples and
    // pieces shorter than a half-period.
    for (int size : {1, 7, 20, 333, 1, 4000, 638})
        played = join(played, play(pieces, 1193, size));
    EXPECT_EQ(played, expected);
}

TEST(SquareWave, AFrequencyChangeCarriesOnTheHalfPeriodItFalls) {
    struct Case {
        int first_hz;
        int first_samples;
        int then_hz;
        // Expected over both parts joined, so the half-period during which the frequency changes
        // counts as one run.
        std::vector<LevelRun> runs;
    };
    const Case cases[] = {
        // Mid-way through the low half at 1000 Hz (12 of 24 samples, three quarters of the
        // cycle): the remaining quarter at 500 Hz is 24 samples, so that half is 36 long.
        {1000, 36, 500, {{amplitude, 24}, {-amplitude, 36}, {amplitude, 48}, {-amplitude, 48}}},
        // Exactly at the end of a half: the new frequency starts a fresh half-period.
        {1000, 24, 2000, {{amplitude, 24}, {-amplitude, 12}, {amplitude, 12}, {-amplitude, 12}}},
        // Half-way through a high half at 500 Hz, going faster: 24 + 12.
        {500, 24, 1000, {{amplitude, 36}, {-amplitude, 24}, {amplitude, 24}, {-amplitude, 24}}},
    };
    for (const Case& c : cases) {
        SquareWave wave;
        const std::vector<int16_t> first = play(wave, c.first_hz, c.first_samples);
        int then_samples = 0;
        for (const LevelRun& run : c.runs)
            then_samples += run.length;
        // The second part plays whatever the first left over: in the first case 24 + 36 + 48 + 48
        // = 156 samples, less 36, leaves 120.
        then_samples -= c.first_samples;
        EXPECT_EQ(runs_of(join(first, play(wave, c.then_hz, then_samples))), c.runs)
            << c.first_hz << " Hz then " << c.then_hz << " Hz";
    }
}

TEST(SquareWave, SilenceIsZeroAndKeepsThePhase) {
    SquareWave wave;
    std::vector<int16_t> samples = play(wave, 1000, 12);
    const std::vector<int16_t> silence = play(wave, 0, 100);
    EXPECT_EQ(silence, std::vector<int16_t>(100, 0));
    samples = join(samples, silence);
    samples = join(samples, play(wave, 1000, 60));
    // The 12 samples before the silence are half of a 24-sample high half. The 60 after it finish
    // that half with 12 more, then give 24 low and 24 high.
    EXPECT_EQ(runs_of(samples),
              (std::vector<LevelRun>{
                  {amplitude, 12}, {0, 100}, {amplitude, 12}, {-amplitude, 24}, {amplitude, 24}}));
}

TEST(SquareWave, FrequenciesThatCannotBeSampledAreSilent) {
    // 24000 Hz, with one sample per half-period, is the highest frequency 48000 Hz can carry, so
    // 24001 is the first one too high. A negative frequency must be silent too.
    for (int frequency_hz : {24001, 30000, 1193181, -5}) {
        SquareWave wave;
        EXPECT_EQ(play(wave, frequency_hz, 64), std::vector<int16_t>(64, 0)) << frequency_hz;
    }
}

TEST(SquareWave, TheAmplitudeSetsBothLevels) {
    for (int16_t level : {int16_t{1}, int16_t{8192}, int16_t{32767}}) {
        SquareWave wave;
        std::vector<int16_t> samples(4);
        generate(wave, 12000, 48000, level, samples);
        // At 12000 Hz a cycle is 4 samples, two high and two low. Negating an int16_t yields an
        // int, so the casts are needed inside the braces.
        EXPECT_EQ(samples, (std::vector<int16_t>{level, level, static_cast<int16_t>(-level),
                                                 static_cast<int16_t>(-level)}));
    }
}

TEST(DcBlocker, AHeldLevelDecaysToZero) {
    DcBlocker blocker;
    std::vector<int16_t> samples(48000, amplitude);
    block_dc(blocker, samples);
    EXPECT_EQ(samples[0], amplitude);
    // A time constant of 1024 samples: after 1024 samples about 1 / e is left, after half a
    // second nothing.
    EXPECT_NEAR(samples[1024], amplitude * 0.368, amplitude * 0.01);
    // After more than 23 time constants the output must be exactly 0; a filter that rounds badly
    // could stick at a small level instead.
    EXPECT_EQ(samples[24000], 0);
    EXPECT_EQ(samples.back(), 0);
}

TEST(DcBlocker, AnAudibleToneKeepsItsShapeAndSilenceStaysSilent) {
    SquareWave wave;
    std::vector<int16_t> samples = play(wave, 3000, 4800);
    DcBlocker blocker;
    block_dc(blocker, samples);
    for (size_t i = 0; i < samples.size(); ++i) {
        // A half-period of 8 samples loses less than 1% of its level.
        ASSERT_GT(std::abs(samples[i]), amplitude * 99 / 100) << i;
        // The upper bound matters as well, because removing an offset can push a sample beyond its
        // input level. With integer division the bounds are 8110 and 8273.
        ASSERT_LE(std::abs(samples[i]), amplitude * 101 / 100) << i;
    }
    std::vector<int16_t> silence(1000, 0);
    DcBlocker fresh;
    block_dc(fresh, silence);
    EXPECT_EQ(silence, std::vector<int16_t>(1000, 0));
}

TEST(DcBlocker, PiecesFilterLikeOneCall) {
    SquareWave wave;
    // The zeros after the tone make the filter's remembered offset visible, so state lost between
    // pieces would show there too.
    const std::vector<int16_t> input = join(play(wave, 440, 3000), std::vector<int16_t>(2000, 0));
    std::vector<int16_t> whole = input;
    DcBlocker one;
    block_dc(one, whole);
    std::vector<int16_t> pieces = input;
    DcBlocker many;
    // Six pieces of 777 samples cover 4662 of the 5000; min() cuts the last to 338, since a
    // subspan past the end is undefined.
    for (size_t from = 0; from < pieces.size(); from += 777)
        block_dc(many, std::span<int16_t>(pieces).subspan(
                           from, std::min<size_t>(777, pieces.size() - from)));
    EXPECT_EQ(pieces, whole);
}

} // namespace
