/*
 * Checks how bytes and function key numbers become 16-bit key codes, with the scan code in the
 * high byte and the character in the low byte. A table pins chosen bytes, and a loop covers the
 * printable range.
 */
#include "platform/run/key_codes.h"

#include <gtest/gtest.h>

namespace {

using run::key_codes::code_for_byte;
using run::key_codes::function_key;

struct ByteCase {
    // An int, so that a failure prints the number; a uint8_t would stream as a character.
    int byte;
    uint16_t code;
};

// Control bytes share their letter's scan code: 1 gives 0x1E01 beside 0x1E61 for 'a'. Bytes 28, 31
// and 128 upwards have a zero high byte.
TEST(KeyCodesTest, BytesGiveTheCodesOfAUsKeyboard) {
    // clang-format off
    const ByteCase cases[] = {
        {'a', 0x1E61}, {'A', 0x1E41}, {'z', 0x2C7A}, {'Z', 0x2C5A}, {'q', 0x1071},
        {'m', 0x326D}, {'p', 0x1970}, {'l', 0x266C},
        {'1', 0x0231}, {'9', 0x0A39}, {'0', 0x0B30}, {'!', 0x0221}, {')', 0x0B29},
        {'@', 0x0340}, {'-', 0x0C2D}, {'_', 0x0C5F}, {'=', 0x0D3D}, {'+', 0x0D2B},
        {'[', 0x1A5B}, {'}', 0x1B7D}, {';', 0x273B}, {':', 0x273A}, {'\'', 0x2827},
        {'"', 0x2822}, {'`', 0x2960}, {'~', 0x297E}, {'\\', 0x2B5C}, {'|', 0x2B7C},
        {',', 0x332C}, {'<', 0x333C}, {'.', 0x342E}, {'>', 0x343E}, {'/', 0x352F},
        {'?', 0x353F}, {' ', 0x3920},
        {13, 0x1C0D}, {10, 0x1C0D}, {27, 0x011B}, {8, 0x0E08}, {127, 0x0E08}, {9, 0x0F09},
        {1, 0x1E01}, {3, 0x2E03}, {26, 0x2C1A}, {17, 0x1011}, {4, 0x2004},
        {0, 0x0000}, {28, 0x001C}, {31, 0x001F}, {128, 0x0080}, {0xE9, 0x00E9}, {255, 0x00FF},
    };
    // clang-format on
    for (const ByteCase& c : cases)
        EXPECT_EQ(code_for_byte(static_cast<uint8_t>(c.byte)), c.code) << "byte " << c.byte;
}

TEST(KeyCodesTest, EveryPrintableCharacterHasAScanCodeAndItself) {
    // Stops before 0x7F, whose code 0x0E08 has 8 as its low byte, not 127.
    for (int byte = 0x20; byte < 0x7F; ++byte) {
        const uint16_t code = code_for_byte(static_cast<uint8_t>(byte));
        EXPECT_EQ(code & 0xFF, byte);
        EXPECT_NE(code >> 8, 0) << "byte " << byte;
    }
}

TEST(KeyCodesTest, FunctionKeysByNumber) {
    EXPECT_EQ(function_key(1), 0x3B00);
    EXPECT_EQ(function_key(10), 0x4400);
    // The scan codes jump from 0x44 to 0x85 here, so one offset from the key number cannot serve
    // all twelve.
    EXPECT_EQ(function_key(11), 0x8500);
    EXPECT_EQ(function_key(12), 0x8600);
    EXPECT_EQ(function_key(0), 0);
    EXPECT_EQ(function_key(13), 0);
}

} // namespace
