#include "platform/files/adler32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <zlib.h>
#endif

namespace files {

namespace {

constexpr uint32_t modulus = 65521;

#if defined(__SSE2__)

constexpr size_t block = 32;
// Whole blocks between reductions: over a chunk the lanes' sums stay far below 2^32 even for
// bytes of 255, and the totals that grow past it are added in 64 bits.
constexpr size_t chunk = 173 * block;

uint32_t lanes_total(__m128i lanes) {
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, 0x4e));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, 0xb1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(lanes));
}

// For each block of 32 bytes: their sum (a grows by it), their sum weighted 32 down to 1 (b
// grows by it and by 32 times a as it was before the block).
void add_blocks(uint32_t& a, uint32_t& b, const uint8_t* data, size_t blocks) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights[4] = {_mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25),
                                _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17),
                                _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9),
                                _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1)};
    __m128i sums = zero, weighted = zero, earlier_sums = zero;
    for (size_t i = 0; i < blocks; ++i, data += block) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
        earlier_sums = _mm_add_epi32(earlier_sums, sums);
        sums =
            _mm_add_epi32(sums, _mm_add_epi32(_mm_sad_epu8(low, zero), _mm_sad_epu8(high, zero)));
        const __m128i products =
            _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(low, zero), weights[0]),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), weights[1])),
                          _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(high, zero), weights[2]),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), weights[3])));
        weighted = _mm_add_epi32(weighted, products);
    }
    const uint64_t new_b = uint64_t{b} + uint64_t{a} * (blocks * block) +
                           uint64_t{block} * lanes_total(earlier_sums) + lanes_total(weighted);
    a = static_cast<uint32_t>((uint64_t{a} + lanes_total(sums)) % modulus);
    b = static_cast<uint32_t>(new_b % modulus);
}

#endif

} // namespace

uint32_t adler32_update(uint32_t adler, std::span<const uint8_t> data) {
#if defined(__SSE2__)
    uint32_t a = adler & 0xffff, b = adler >> 16;
    const uint8_t* next = data.data();
    size_t left = data.size();
    while (left >= block) {
        const size_t blocks = (left < chunk ? left : chunk) / block;
        add_blocks(a, b, next, blocks);
        next += blocks * block;
        left -= blocks * block;
    }
    // Fewer than 32 bytes: a and b stay far below 2^32.
    for (; left > 0; --left) {
        a += *next++;
        b += a;
    }
    return (b % modulus) << 16 | (a % modulus);
#else
    return static_cast<uint32_t>(adler32(adler, data.data(), static_cast<uInt>(data.size())));
#endif
}

} // namespace files
