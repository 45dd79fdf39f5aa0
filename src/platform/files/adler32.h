// The Adler-32 checksum that ends a zlib stream, a vector at a time: zlib's own works a byte
// at a time, and on the largest pictures it was a large part of the time spent in zlib.
#pragma once

#include <cstdint>
#include <span>

namespace files {

// The checksum of what adler covers followed by data; 1 is the checksum of nothing.
uint32_t adler32_update(uint32_t adler, std::span<const uint8_t> data);

} // namespace files
