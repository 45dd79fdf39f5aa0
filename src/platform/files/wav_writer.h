// The recording as a WAV file: RIFF/WAVE, uncompressed 16-bit PCM, one channel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace files::wav {

// The canonical 44-byte header: "RIFF" size "WAVE", a 16-byte "fmt " chunk, "data" size.
constexpr size_t header_bytes = 44;

// The whole file: header_bytes of header, then the samples little-endian. Empty when the
// samples would not fit the format's 32-bit sizes or sample_rate_hz is not positive.
std::vector<uint8_t> encode_wav(std::span<const int16_t> samples, int sample_rate_hz);

} // namespace files::wav
