#include "platform/files/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

uint32_t zlib_adler(uint32_t adler, const std::vector<uint8_t>& data, size_t size) {
    return static_cast<uint32_t>(adler32(adler, data.data(), static_cast<uInt>(size)));
}

// Lengths around the 32-byte blocks and the reductions every 5,536 bytes, from checksums
// already under way, over random bytes and over bytes of 255, which push the sums highest.
TEST(Adler32, EqualsZlibAcrossBlockAndReductionBoundaries) {
    std::mt19937 random(7);
    std::vector<uint8_t> noise(70000);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    const std::vector<uint8_t> full(70000, 255);
    const size_t sizes[] = {0,    1,    31,   32,    33,    63,    64,    5535, 5536,
                            5537, 5552, 5568, 11072, 11073, 16608, 50000, 70000};
    const uint32_t starts[] = {1, 0, 0xfff0fff0, 0x12345678 % 65521 << 16 | 999};
    const std::vector<uint8_t>* const inputs[] = {&noise, &full};
    for (const std::vector<uint8_t>* data : inputs)
        for (const size_t size : sizes)
            for (const uint32_t start : starts) {
                SCOPED_TRACE(testing::Message() << "size " << size << " start " << start
                                                << (data == &full ? " of 255s" : " random"));
                EXPECT_EQ(files::adler32_update(start, std::span(data->data(), size)),
                          zlib_adler(start, *data, size));
            }
}

// Piece by piece, as the writer adds one row at a time, the checksum is that of the whole.
TEST(Adler32, RowByRowEqualsWhole) {
    std::vector<uint8_t> data(3841 * 9);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
    uint32_t adler = 1;
    for (size_t at = 0; at < data.size(); at += 3841)
        adler = files::adler32_update(adler, std::span(data.data() + at, 3841));
    EXPECT_EQ(adler, zlib_adler(1, data, data.size()));
}

} // namespace
