// A key pressed in the page as the PC's 16-bit keystroke code, the same as the terminal and the
// window give: the character in the low byte, the PC scan code (US layout) in the high byte, 0
// in the low byte for keys without a character. The browser names the key by what it types or
// does (KeyboardEvent.key) and by where it sits (KeyboardEvent.code, for the keypad).
#pragma once

#include <cstdint>
#include <string_view>

namespace web::page_keys {

enum class Action {
    none,              // a key the PC never had, or a modifier by itself
    keystroke,         // code holds the keystroke
    toggle_fullscreen, // Alt+Enter: the page asks the browser for full screen
};

struct Translation {
    Action action;
    uint16_t code;
    bool operator==(const Translation&) const = default;
};

// The modifiers held with the key, as bits.
constexpr unsigned shift = 1;
constexpr unsigned ctrl = 2;
constexpr unsigned alt = 4;
constexpr unsigned meta = 8;

// What the key means, from KeyboardEvent.key (UTF-8) and KeyboardEvent.code.
Translation translate(std::string_view key, std::string_view code, unsigned modifiers);

// A tap or click on the card: the space bar.
uint16_t tap_code();

} // namespace web::page_keys
