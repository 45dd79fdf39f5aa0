/*
 * Checks how a speaker's frequency changes become 16-bit samples and how samples become the bytes
 * of a WAV file. The encoder tests read header fields back at fixed byte offsets. The log tests
 * record changes in milliseconds, render them at 48000 Hz and look at where the wave sounds and
 * flips. The last test sends one rendered recording through the encoder, so both halves must agree
 * on rate and length.
 */
#include "platform/files/wav_writer.h"
#include "platform/speaker/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using files::wav::encode_wav;
using speaker::SpeakerLog;

// Starts at the highest byte and shifts down, so 0x34 0x12 gives 0x12 and then 0x1234. Indexing is
// unchecked: at + size must lie within the bytes, which is why callers assert the file size first.
uint32_t little_endian(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + i];
    return value;
}

std::string text_at(const std::vector<uint8_t>& bytes, size_t at) {
    // The length is passed because the four letters have no terminating NUL in the file.
    return std::string(reinterpret_cast<const char*>(&bytes[at]), 4);
}

TEST(WavWriter, WritesTheHeaderAndLittleEndianSamples) {
    // The negative values pin down two's complement: -2 is 0xFFFE, stored FE FF, and -32768 is
    // 0x8000, stored 00 80.
    const std::vector<int16_t> samples{1, -2, 0x1234, -32768};
    const std::vector<uint8_t> file = encode_wav(samples, 48000);
    ASSERT_EQ(file.size(), 44u + 8);
    EXPECT_EQ(text_at(file, 0), "RIFF");
    // This size leaves out the first 8 bytes, the tag and the size field itself: 52 - 8 = 44.
    EXPECT_EQ(little_endian(file, 4, 4), 36u + 8);
    EXPECT_EQ(text_at(file, 8), "WAVE");
    EXPECT_EQ(text_at(file, 12), "fmt ");
    EXPECT_EQ(little_endian(file, 16, 4), 16u); // format chunk size
    EXPECT_EQ(little_endian(file, 20, 2), 1u);  // PCM
    EXPECT_EQ(little_endian(file, 22, 2), 1u);  // mono
    EXPECT_EQ(little_endian(file, 24, 4), 48000u);
    EXPECT_EQ(little_endian(file, 28, 4), 96000u); // bytes per second
    EXPECT_EQ(little_endian(file, 32, 2), 2u);     // bytes per sample frame
    EXPECT_EQ(little_endian(file, 34, 2), 16u);    // bits per sample
    EXPECT_EQ(text_at(file, 36), "data");
    EXPECT_EQ(little_endian(file, 40, 4), 8u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.end()),
              (std::vector<uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80}));
}

TEST(WavWriter, SizesFollowTheSampleCountAndRate) {
    struct Case {
        size_t samples;
        int rate_hz;
    };
    // With no samples the file is still a complete 44-byte header.
    for (const Case& c : {Case{0, 48000}, Case{20112, 48000}, Case{44100, 44100}, Case{7, 8000}}) {
        const std::vector<uint8_t> file = encode_wav(std::vector<int16_t>(c.samples, 5), c.rate_hz);
        ASSERT_EQ(file.size(), 44 + 2 * c.samples);
        EXPECT_EQ(little_endian(file, 4, 4), file.size() - 8);
        EXPECT_EQ(little_endian(file, 24, 4), static_cast<uint32_t>(c.rate_hz));
        EXPECT_EQ(little_endian(file, 28, 4), 2u * c.rate_hz);
        EXPECT_EQ(little_endian(file, 40, 4), 2 * c.samples);
    }
    // A rate of zero gives no bytes at all, not even a header, although there are samples.
    EXPECT_TRUE(encode_wav(std::vector<int16_t>(3), 0).empty());
}

TEST(SpeakerLog, SamplePositionsAreWholeSamplesOfTheMillisecond) {
    struct Case {
        int64_t at_ms;
        int rate_hz;
        int64_t position;
    };
    // Fractions are dropped: 419 ms at 44100 Hz is 18477.9, so 18477. The hour-long case
    // multiplies to 172800000000 before dividing by 1000, which needs 64 bits. Negative times give
    // position 0.
    const Case cases[] = {
        {0, 48000, 0},  {1, 48000, 48},  {419, 48000, 20112},         {419, 44100, 18477},
        {1, 44100, 44}, {3, 44100, 132}, {3600000, 48000, 172800000}, {-5, 48000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(speaker::sample_position(c.at_ms, c.rate_hz), c.position)
            << c.at_ms << " ms at " << c.rate_hz;
}

// The first and one past the last sample that sound.
std::pair<size_t, size_t> sounding_span(const std::vector<int16_t>& samples) {
    // If no sample sounds, the result is {size, 0}, with first beyond last.
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0) {
            first = std::min(first, i);
            last = i + 1;
        }
    return {first, last};
}

TEST(SpeakerLog, ATone419MillisecondsLongIs20112Samples) {
    SpeakerLog log;
    log.set_frequency(1000, 1000);
    log.set_frequency(0, 1419);
    const std::vector<int16_t> samples = log.render(48000, 2000);
    ASSERT_EQ(samples.size(), 96000u);
    // 1419 ms is sample 68112, and 68112 - 48000 = 20112. Half a cycle of 1000 Hz is 24 samples,
    // so the first low sample is 48024.
    EXPECT_EQ(sounding_span(samples), (std::pair<size_t, size_t>{48000, 68112}));
    EXPECT_EQ(samples[48000], speaker::default_amplitude);
    EXPECT_EQ(samples[48024], -speaker::default_amplitude);
}

TEST(SpeakerLog, ChangesRunOnOneWaveAndEndWithTheRecording) {
    SpeakerLog log;
    log.set_frequency(2000, 0);
    log.set_frequency(1000, 1); // after 48 samples: two whole cycles of 2000 Hz
    log.set_frequency(1000, 2); // the same tone again is no change
    log.set_frequency(500, 3);
    const std::vector<int16_t> samples = log.render(48000, 4);
    ASSERT_EQ(samples.size(), 192u);
    // Lengths of stretches of equal samples. Each change falls after whole cycles, so the new tone
    // must begin high; if it began low, its first run would merge with the low run before it.
    std::vector<int> runs;
    for (size_t i = 0; i < samples.size(); ++i)
        if (i == 0 || samples[i] != samples[i - 1])
            runs.push_back(1);
        else
            ++runs.back();
    // 2000 Hz: 12 + 12 four times; 1000 Hz: 24 + 24 twice; 500 Hz: 48 begun.
    EXPECT_EQ(runs, (std::vector<int>{12, 12, 12, 12, 24, 24, 24, 24, 48}));
    // Four calls leave three changes, since the repeated 1000 Hz is not stored.
    EXPECT_EQ(log.changes().size(), 3u);
}

TEST(SpeakerLog, KeepsTheLastChangeOfAMillisecondAndNeverGoesBack) {
    SpeakerLog log;
    log.set_frequency(1000, 10);
    log.set_frequency(2000, 10);
    log.set_frequency(0, 20);
    log.set_frequency(3000, 15); // earlier than the last change: taken as at 20 ms
    log.set_frequency(0, 30);
    log.set_frequency(440, 40); // after the end of the recording
    // The 3000 Hz asked for at 15 ms moves to 20 ms and replaces the silence stored there, so
    // sound lasts from 10 to 30 ms, samples 480 to 1440. The change at 40 ms is kept in the list
    // but falls on sample 1920, one past the end.
    const std::vector<SpeakerLog::Change> expected{{10, 2000}, {20, 3000}, {30, 0}, {40, 440}};
    EXPECT_EQ(std::vector<SpeakerLog::Change>(log.changes().begin(), log.changes().end()),
              expected);
    const std::vector<int16_t> samples = log.render(48000, 40);
    ASSERT_EQ(samples.size(), 1920u);
    EXPECT_EQ(sounding_span(samples), (std::pair<size_t, size_t>{480, 1440}));
    // 2000 Hz from 10 ms: 12 high first.
    EXPECT_EQ(samples[491], speaker::default_amplitude);
    EXPECT_EQ(samples[492], -speaker::default_amplitude);
}

TEST(SpeakerLog, ANeverSoundedSpeakerRecordsSilence) {
    SpeakerLog log;
    log.set_frequency(0, 100);
    // The speaker starts silent, so turning it off is no change and nothing is stored.
    EXPECT_TRUE(log.changes().empty());
    EXPECT_EQ(log.render(48000, 500), std::vector<int16_t>(24000, 0));
    EXPECT_TRUE(log.render(48000, 0).empty());
}

TEST(SpeakerLog, TheRecordingBecomesAFileOfTheRunsLength) {
    SpeakerLog log;
    log.set_frequency(880, 250);
    log.set_frequency(0, 669);
    const std::vector<uint8_t> file = encode_wav(log.render(speaker::default_sample_rate_hz, 1000),
                                                 speaker::default_sample_rate_hz);
    // The 48000 is written out, so this holds only while the default rate is 48000 Hz; the tone's
    // offset, 250 * 48 = 12000 samples of two bytes, depends on it too.
    ASSERT_EQ(file.size(), 44u + 2 * 48000);
    // The tone's first sample, 250 ms in, is +8192: 0x2000 little-endian.
    EXPECT_EQ(file[44 + 2 * 12000 - 2], 0);
    EXPECT_EQ(file[44 + 2 * 12000 - 1], 0);
    EXPECT_EQ(file[44 + 2 * 12000], 0x00);
    EXPECT_EQ(file[44 + 2 * 12000 + 1], 0x20);
}

} // namespace
