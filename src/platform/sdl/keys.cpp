#include "platform/sdl/keys.h"

#include <cstring>

namespace sdl::keys {

namespace {

// Keys that type no character, as the terminal reads them too.
struct NamedKey {
    SDL_Keycode key;
    uint16_t code;
};

// clang-format off
constexpr NamedKey named_keys[] = {
    {SDLK_RETURN,    0x1C0D}, // Enter
    {SDLK_KP_ENTER,  0x1C0D},
    {SDLK_ESCAPE,    0x011B}, // Esc
    {SDLK_BACKSPACE, 0x0E08}, // Backspace
    {SDLK_TAB,       0x0F09}, // Tab
    {SDLK_UP,        0x4800},
    {SDLK_DOWN,      0x5000},
    {SDLK_LEFT,      0x4B00},
    {SDLK_RIGHT,     0x4D00},
    {SDLK_HOME,      0x4700},
    {SDLK_END,       0x4F00},
    {SDLK_PAGEUP,    0x4900},
    {SDLK_PAGEDOWN,  0x5100},
    {SDLK_INSERT,    0x5200},
    {SDLK_DELETE,    0x5300},
};
// clang-format on

// The keypad: its character and code with Num Lock on, its code with Num Lock off.
struct KeypadKey {
    SDL_Keycode key;
    uint16_t with_num_lock;
    uint16_t without_num_lock;
};

// clang-format off
constexpr KeypadKey keypad_keys[] = {
    {SDLK_KP_7,        0x4737, 0x4700}, // Home
    {SDLK_KP_8,        0x4838, 0x4800}, // Up
    {SDLK_KP_9,        0x4939, 0x4900}, // PgUp
    {SDLK_KP_4,        0x4B34, 0x4B00}, // Left
    {SDLK_KP_5,        0x4C35, 0x4C00}, // the middle key
    {SDLK_KP_6,        0x4D36, 0x4D00}, // Right
    {SDLK_KP_1,        0x4F31, 0x4F00}, // End
    {SDLK_KP_2,        0x5032, 0x5000}, // Down
    {SDLK_KP_3,        0x5133, 0x5100}, // PgDn
    {SDLK_KP_0,        0x5230, 0x5200}, // Ins
    {SDLK_KP_PERIOD,   0x532E, 0x5300}, // Del
    {SDLK_KP_PLUS,     0x4E2B, 0x4E2B},
    {SDLK_KP_MINUS,    0x4A2D, 0x4A2D},
    {SDLK_KP_MULTIPLY, 0x372A, 0x372A},
    {SDLK_KP_DIVIDE,   0x352F, 0x352F},
};
// clang-format on

// Shift on the US layout's keys that are not letters: the character above each one.
constexpr const char unshifted_characters[] = "`1234567890-=[]\\;',./";
constexpr const char shifted_characters[] = "~!@#$%^&*()_+{}|:\"<>?";
static_assert(sizeof(unshifted_characters) == sizeof(shifted_characters));

constexpr uint16_t shift_tab = 0x0F00;

char shifted(char plain) {
    if (plain >= 'a' && plain <= 'z')
        return static_cast<char>(plain - 'a' + 'A');
    if (plain == '\0')
        return plain;
    if (const char* found = std::strchr(unshifted_characters, plain))
        return shifted_characters[found - unshifted_characters];
    return plain;
}

Translation keystroke(uint16_t code) {
    return {Action::keystroke, code};
}

} // namespace

Translation translate(SDL_Keycode key, uint16_t modifiers, const CodeTables& tables) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool caps_lock = (modifiers & KMOD_CAPS) != 0;
    const bool num_lock = (modifiers & KMOD_NUM) != 0;

    if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))
        return {Action::toggle_fullscreen, 0};
    if (ctrl && (key == SDLK_c || key == SDLK_PAUSE))
        return {Action::interrupt, 0};
    if (key == SDLK_TAB && shift)
        return keystroke(shift_tab);
    for (const NamedKey& named : named_keys)
        if (named.key == key)
            return keystroke(named.code);
    for (const KeypadKey& keypad : keypad_keys)
        if (keypad.key == key)
            return keystroke(num_lock ? keypad.with_num_lock : keypad.without_num_lock);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return keystroke(tables.function_key(static_cast<int>(key - SDLK_F1) + 1));

    // Keys that type a character: the layout gives it unshifted.
    if (key < ' ' || key > '~')
        return {Action::none, 0};
    const char plain = static_cast<char>(key);
    const bool letter = plain >= 'a' && plain <= 'z';
    if (ctrl && letter)
        return keystroke(tables.code_for_byte(static_cast<uint8_t>(plain - 'a' + 1)));
    // Alt with a letter gives the letter's scan code and no character.
    if (alt && letter)
        return keystroke(
            static_cast<uint16_t>(tables.code_for_byte(static_cast<uint8_t>(plain)) & 0xFF00));
    const bool upper = letter ? shift != caps_lock : shift;
    const char typed = upper ? shifted(plain) : plain;
    return keystroke(tables.code_for_byte(static_cast<uint8_t>(typed)));
}

} // namespace sdl::keys
