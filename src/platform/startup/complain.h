// The start-up's messages: one line on standard error, after the program's name, with the
// control bytes and backslashes of what it quotes shown as printable escapes. A message after
// console text that left the cursor inside a line (a menu's prompt) starts on a line of its
// own.
#pragma once

#include <string>

namespace startup {

void complain(const std::string& message);

} // namespace startup
