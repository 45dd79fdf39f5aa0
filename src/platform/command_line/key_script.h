// The --keys script: the keystrokes that wait in the keyboard buffer before anything is read,
// written as text with key names in angle brackets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

// Parses a --keys script: every character is one keystroke (code_for_byte), and names in
// angle brackets, in any case, stand for keys: <Enter> <Esc> <Tab> <Backspace> <Space> <Up>
// <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F12>, and <lt> for a
// literal '<'. On an unknown or unterminated name, returns nullopt and puts a message that
// names it into `error`.
std::optional<std::vector<uint16_t>> parse_key_script(std::string_view text, std::string& error);

// The paragraph of the manual page that describes the script's key names.
const char* key_script_help();

} // namespace command_line
