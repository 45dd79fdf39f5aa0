// The window's keys as the PC's 16-bit keystroke codes, the same as the terminal gives: the
// character in the low byte, the PC scan code (US layout) in the high byte, 0 in the low byte
// for keys without a character. A few key combinations are the window's own and no keystroke.
#pragma once

#include <cstdint>

#include <SDL_keycode.h>

namespace sdl::keys {

// The program's tables of codes, which the window module is handed by the start-up.
struct CodeTables {
    uint16_t (*code_for_byte)(uint8_t byte);
    uint16_t (*function_key)(int number);
};

enum class Action {
    none,              // a key the PC never had, or a modifier by itself
    keystroke,         // code holds the keystroke
    toggle_fullscreen, // Alt+Enter
    interrupt,         // Ctrl-C or Ctrl-Break: as at the terminal, it raises SIGINT
};

struct Translation {
    Action action;
    uint16_t code;
    bool operator==(const Translation&) const = default;
};

// What a key pressed in the window means, from its key (the layout's character for keys that
// type one) and the modifiers held with it (SDL_Keymod bits).
Translation translate(SDL_Keycode key, uint16_t modifiers, const CodeTables& tables);

} // namespace sdl::keys
