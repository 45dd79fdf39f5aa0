// PC keystroke codes for what a Linux terminal sends: single bytes, the escape sequences of
// cursor and function keys, and the --keys script of the start-up. The codes below are the
// one table of the PC's keys that the terminal, the key script, the keyboard buffer and the
// window's keys all read.
//
// A code is the PC's 16-bit keystroke: the character in the low byte (0 for keys without one)
// and the PC XT scan code, US layout, in the high byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::key_codes {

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
uint16_t function_key(int number);

// The code for one byte typed at a terminal or piped in:
// - printable ASCII carries its US-layout scan code ('a' 0x1E61, 'A' 0x1E41, ' ' 0x3920);
// - CR and LF are Enter, ESC is Esc, BS and DEL are Backspace, HT is Tab;
// - the other control bytes 1..26 are Ctrl-A..Ctrl-Z with the letter's scan code;
// - any other byte (0, 28..31, 128..255) is itself in the low byte with scan code 0.
uint16_t code_for_byte(uint8_t byte);

// What the bytes at the start of a buffer that begins with ESC amount to.
enum class SequenceStatus {
    incomplete,     // a prefix of a sequence: more bytes may follow
    key,            // a known sequence of `length` bytes that stands for `code`
    ignored,        // a complete sequence of `length` bytes that means no PC key: drop it
    not_a_sequence, // ESC is a key by itself; the bytes after it are keys of their own
};

struct SequenceMatch {
    SequenceStatus status;
    std::size_t length; // bytes taken, including the ESC; 1 for not_a_sequence
    uint16_t code;      // for key only
};

// Reads the escape sequence at the start of `bytes` (bytes[0] must be ESC). Known forms:
// CSI A/B/C/D and SS3 A/B/C/D (arrows), CSI H/F and SS3 H/F (Home, End), CSI n~ (1 Home,
// 2 Ins, 3 Del, 4 End, 5 PgUp, 6 PgDn, 7 Home, 8 End, 11..15 F1..F5, 17..21 F6..F10, 23 F11,
// 24 F12), SS3 P..S and CSI P..S (F1..F4) and the Linux console's CSI [A..[E (F1..F5).
// Modifier parameters (CSI 1;5A, CSI 5;2~) are ignored: the plain key results. Any other
// complete sequence is `ignored`, so that a key the PC never had does nothing, rather than
// arriving as a stray Esc and letters. A sequence longer than 32 bytes is ignored as far as
// it has come.
SequenceMatch match_escape_sequence(std::string_view bytes);

// Parses a --keys script: every character is one keystroke (code_for_byte), and names in
// angle brackets, in any case, stand for keys: <Enter> <Esc> <Tab> <Backspace> <Space> <Up>
// <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F12>, and <lt> for a
// literal '<'. On an unknown or unterminated name, returns nullopt and puts a message that
// names it into `error`.
std::optional<std::vector<uint16_t>> parse_key_script(std::string_view text, std::string& error);

// The paragraph of the manual page that describes the script's key names.
const char* key_script_help();

} // namespace host::key_codes
