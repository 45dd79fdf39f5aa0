#include "platform/run/key_codes.h"

#include <array>

namespace run::key_codes {

namespace {

constexpr uint8_t escape_byte = 0x1B;

// One key of the US layout that gives a printable character: the character without Shift,
// the character with Shift, and the key's scan code.
struct PrintableKey {
    char plain;
    char shifted;
    uint8_t scan_code;
};

// clang-format off
constexpr PrintableKey printable_keys[] = {
    // The top row.
    {'`',  '~', 0x29},
    {'1',  '!', 0x02},
    {'2',  '@', 0x03},
    {'3',  '#', 0x04},
    {'4',  '$', 0x05},
    {'5',  '%', 0x06},
    {'6',  '^', 0x07},
    {'7',  '&', 0x08},
    {'8',  '*', 0x09},
    {'9',  '(', 0x0A},
    {'0',  ')', 0x0B},
    {'-',  '_', 0x0C},
    {'=',  '+', 0x0D},
    // The Q row.
    {'q',  'Q', 0x10},
    {'w',  'W', 0x11},
    {'e',  'E', 0x12},
    {'r',  'R', 0x13},
    {'t',  'T', 0x14},
    {'y',  'Y', 0x15},
    {'u',  'U', 0x16},
    {'i',  'I', 0x17},
    {'o',  'O', 0x18},
    {'p',  'P', 0x19},
    {'[',  '{', 0x1A},
    {']',  '}', 0x1B},
    // The A row.
    {'a',  'A', 0x1E},
    {'s',  'S', 0x1F},
    {'d',  'D', 0x20},
    {'f',  'F', 0x21},
    {'g',  'G', 0x22},
    {'h',  'H', 0x23},
    {'j',  'J', 0x24},
    {'k',  'K', 0x25},
    {'l',  'L', 0x26},
    {';',  ':', 0x27},
    {'\'', '"', 0x28},
    {'\\', '|', 0x2B},
    // The Z row.
    {'z',  'Z', 0x2C},
    {'x',  'X', 0x2D},
    {'c',  'C', 0x2E},
    {'v',  'V', 0x2F},
    {'b',  'B', 0x30},
    {'n',  'N', 0x31},
    {'m',  'M', 0x32},
    {',',  '<', 0x33},
    {'.',  '>', 0x34},
    {'/',  '?', 0x35},
    // The space bar.
    {' ',  ' ', 0x39},
};
// clang-format on

// The code of every byte, worked out once from the rules in the header.
constexpr std::array<uint16_t, 256> make_byte_codes() {
    std::array<uint16_t, 256> codes{};
    for (int byte = 0; byte < 256; ++byte)
        codes[byte] = static_cast<uint16_t>(byte);
    for (const PrintableKey& key : printable_keys) {
        const auto scan = static_cast<uint16_t>(key.scan_code << 8);
        codes[static_cast<uint8_t>(key.plain)] = scan | static_cast<uint8_t>(key.plain);
        codes[static_cast<uint8_t>(key.shifted)] = scan | static_cast<uint8_t>(key.shifted);
        // Ctrl with a letter gives the letter's number in the alphabet, 1..26.
        if (key.plain >= 'a' && key.plain <= 'z') {
            const int control = key.plain - 'a' + 1;
            codes[control] = static_cast<uint16_t>(scan | control);
        }
    }
    // Ctrl-H, Ctrl-I, Ctrl-J, Ctrl-M and Ctrl-[ are the bytes of these keys, which win.
    codes[8] = backspace;
    codes[9] = tab;
    codes[10] = enter;
    codes[13] = enter;
    codes[escape_byte] = escape;
    codes[127] = backspace;
    return codes;
}

constexpr std::array<uint16_t, 256> byte_codes = make_byte_codes();

} // namespace

uint16_t code_for_byte(uint8_t byte) {
    return byte_codes[byte];
}

} // namespace run::key_codes
