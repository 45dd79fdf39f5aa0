// Text for the terminal that cannot steer it: a message that quotes what the user typed (a
// path, an option's value) or what a library said must not send an escape sequence through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace terminal {

// text with the control bytes written as a backslash and three octal digits ("\033" for ESC,
// "\302\233" for U+009B) and a backslash as two, so that every byte can still be told. The
// control bytes are C0 (0x01 to 0x1F), DEL (0x7F), the C1 characters U+0080 to U+009F, and
// every byte that is not part of well-formed UTF-8 (a raw 0x9B is an 8-bit CSI to some
// terminals). Other characters of UTF-8 are kept.
std::string printable(std::string_view text);

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at text[at], or 0 when the
// byte there starts none (a stray continuation byte, an overlong form, a surrogate, a code
// point past U+10FFFF or a sequence cut short).
size_t utf8_sequence_length(std::string_view text, size_t at);

// True when the sequence of the given length at text[at] is a C1 control, U+0080 to U+009F.
bool is_c1_control(std::string_view text, size_t at, size_t length);

} // namespace terminal
