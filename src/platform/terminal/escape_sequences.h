// The escape sequences that a terminal sends for cursor and function keys, read back into the
// PC's keystroke codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace terminal::escape_sequences {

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

} // namespace terminal::escape_sequences
