/*
 * Builds the WAV file in memory by appending each field in file order to one byte vector; the
 * sizes are worked out first, so no field is patched afterwards.
 */
#include "platform/files/wav_writer.h"

#include <cstdint>

namespace files::wav {

namespace {

constexpr uint16_t pcm_format = 1;
constexpr uint16_t channels = 1;
constexpr uint16_t bits_per_sample = 16;
constexpr uint16_t block_bytes = channels * bits_per_sample / 8;
constexpr uint32_t format_chunk_bytes = 16;

// The array length of 5 holds a tag to four characters at compile time; its terminating zero is
// not written.
void put_text(std::vector<uint8_t>& out, const char (&text)[5]) {
    out.insert(out.end(), text, text + 4);
}
void put_16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put_32(std::vector<uint8_t>& out, uint32_t value) {
    put_16(out, static_cast<uint16_t>(value));
    put_16(out, static_cast<uint16_t>(value >> 16));
}

} // namespace

std::vector<uint8_t> encode_wav(std::span<const int16_t> samples, int sample_rate_hz) {
    // The RIFF size counts everything after its own field: the file less 8 bytes.
    const uint64_t data_bytes = uint64_t{samples.size()} * block_bytes;
    // Tested in 64 bits, before the casts below could wrap: at most 2147483629 samples pass.
    if (sample_rate_hz <= 0 || data_bytes + header_bytes - 8 > UINT32_MAX)
        return {};

    std::vector<uint8_t> out;
    out.reserve(header_bytes + data_bytes);
    put_text(out, "RIFF");
    put_32(out, static_cast<uint32_t>(data_bytes + header_bytes - 8));
    put_text(out, "WAVE");
    put_text(out, "fmt ");
    put_32(out, format_chunk_bytes);
    put_16(out, pcm_format);
    put_16(out, channels);
    put_32(out, static_cast<uint32_t>(sample_rate_hz));
    // Bytes per second: 44100 Hz gives 88200, and even the largest int rate doubled fits 32 bits.
    put_32(out, static_cast<uint32_t>(sample_rate_hz) * block_bytes);
    put_16(out, block_bytes);
    put_16(out, bits_per_sample);
    put_text(out, "data");
    put_32(out, static_cast<uint32_t>(data_bytes));
    // A negative sample keeps its two's complement bits: -2 becomes 0xFFFE, stored as FE FF.
    for (int16_t sample : samples)
        put_16(out, static_cast<uint16_t>(sample));
    return out;
}

} // namespace files::wav
