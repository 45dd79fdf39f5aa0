// PC keystroke codes: the one table of the PC's keys that the terminal and its escape
// sequences, the --keys script, the keyboard buffer and the window's keys all read, and the
// code of each byte typed or piped in.
//
// A code is the PC's 16-bit keystroke: the character in the low byte (0 for keys without one)
// and the PC XT scan code, US layout, in the high byte.
#pragma once

#include <cstdint>

namespace run::key_codes {

constexpr uint16_t enter = 0x1C0D;
constexpr uint16_t escape = 0x011B;
constexpr uint16_t backspace = 0x0E08;
constexpr uint16_t tab = 0x0F09;
constexpr uint16_t space = 0x3920;
constexpr uint16_t up = 0x4800;
constexpr uint16_t down = 0x5000;
constexpr uint16_t left = 0x4B00;
constexpr uint16_t right = 0x4D00;
constexpr uint16_t home = 0x4700;
constexpr uint16_t end = 0x4F00;
constexpr uint16_t page_up = 0x4900;
constexpr uint16_t page_down = 0x5100;
constexpr uint16_t insert = 0x5200;
constexpr uint16_t del = 0x5300;
constexpr uint16_t shift_tab = 0x0F00;
// The keypad's own keys; with Num Lock the digits and the point add their character to the
// code of the key printed beside them (Home, Up, ..., Del), and 5 to keypad_centre.
constexpr uint16_t keypad_centre = 0x4C00;
constexpr uint16_t keypad_plus = 0x4E2B;
constexpr uint16_t keypad_minus = 0x4A2D;
constexpr uint16_t keypad_multiply = 0x372A;
constexpr uint16_t keypad_divide = 0x352F;
// F1..F10 are 0x3B00..0x4400; F11 and F12 came later and sit elsewhere.
constexpr uint16_t f1 = 0x3B00;
constexpr uint16_t f11 = 0x8500;
constexpr uint16_t f12 = 0x8600;

// The code of F1..F12; 0 for any other number.
constexpr uint16_t function_key(int number) {
    if (number >= 1 && number <= 10)
        return static_cast<uint16_t>(f1 + (number - 1) * 0x100);
    return number == 11 ? f11 : number == 12 ? f12 : 0;
}

// The code for one byte typed at a terminal or piped in:
// - printable ASCII carries its US-layout scan code ('a' 0x1E61, 'A' 0x1E41, ' ' 0x3920);
// - CR and LF are Enter, ESC is Esc, BS and DEL are Backspace, HT is Tab;
// - the other control bytes 1..26 are Ctrl-A..Ctrl-Z with the letter's scan code;
// - any other byte (0, 28..31, 128..255) is itself in the low byte with scan code 0.
uint16_t code_for_byte(uint8_t byte);

} // namespace run::key_codes
