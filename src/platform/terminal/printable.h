// Text for the terminal that cannot steer it: a message that quotes what the user typed (a
// path, an option's value) or what a library said must not send an escape sequence through.
#pragma once

#include <string>
#include <string_view>

namespace terminal {

// text with the control bytes 0x01 to 0x1F and 0x7F written as a backslash and three octal
// digits ("\033" for ESC) and a backslash as two, so that every byte can still be told.
// Other bytes, UTF-8 included, are kept.
std::string printable(std::string_view text);

} // namespace terminal
