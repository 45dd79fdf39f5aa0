/*
 * Turns one SDL key press and its modifiers into an action, with a 16-bit code where that action
 * is a keystroke. Window shortcuts are tested first, then the two fixed tables and the function
 * keys, and what remains is treated as a printable character. The first match wins, so the order
 * of the tests is part of the behaviour. No state is kept between calls; character and
 * function-key codes come from the caller's tables.
 */
#include "platform/sdl/keys.h"

#include <cstring>

#include "platform/run/key_codes.h"

namespace sdl::keys {

namespace {

namespace codes = run::key_codes;

// Keys that type no character, as the terminal reads them too.
struct NamedKey {
    SDL_Keycode key;
    uint16_t code;
};

// clang-format off
constexpr NamedKey named_keys[] = {
    {SDLK_RETURN,    codes::enter},
    {SDLK_KP_ENTER,  codes::enter},
    {SDLK_ESCAPE,    codes::escape},
    {SDLK_BACKSPACE, codes::backspace},
    {SDLK_TAB,       codes::tab},
    {SDLK_UP,        codes::up},
    {SDLK_DOWN,      codes::down},
    {SDLK_LEFT,      codes::left},
    {SDLK_RIGHT,     codes::right},
    {SDLK_HOME,      codes::home},
    {SDLK_END,       codes::end},
    {SDLK_PAGEUP,    codes::page_up},
    {SDLK_PAGEDOWN,  codes::page_down},
    {SDLK_INSERT,    codes::insert},
    {SDLK_DELETE,    codes::del},
};
// clang-format on

// The keypad: its code with Num Lock off, and the character Num Lock adds to it (0: none).
struct KeypadKey {
    SDL_Keycode key;
    uint16_t code;
    char with_num_lock;
};

// clang-format off
constexpr KeypadKey keypad_keys[] = {
    {SDLK_KP_7,        codes::home,            '7'},
    {SDLK_KP_8,        codes::up,              '8'},
    {SDLK_KP_9,        codes::page_up,         '9'},
    {SDLK_KP_4,        codes::left,            '4'},
    {SDLK_KP_5,        codes::keypad_centre,   '5'},
    {SDLK_KP_6,        codes::right,           '6'},
    {SDLK_KP_1,        codes::end,             '1'},
    {SDLK_KP_2,        codes::down,            '2'},
    {SDLK_KP_3,        codes::page_down,       '3'},
    {SDLK_KP_0,        codes::insert,          '0'},
    {SDLK_KP_PERIOD,   codes::del,             '.'},
    {SDLK_KP_PLUS,     codes::keypad_plus,     0},
    {SDLK_KP_MINUS,    codes::keypad_minus,    0},
    {SDLK_KP_MULTIPLY, codes::keypad_multiply, 0},
    {SDLK_KP_DIVIDE,   codes::keypad_divide,   0},
};
// clang-format on

// Shift on the US layout's keys that are not letters: the character above each one.
constexpr const char unshifted_characters[] = "`1234567890-=[]\\;',./";
constexpr const char shifted_characters[] = "~!@#$%^&*()_+{}|:\"<>?";
// A position found in one string indexes the other, so both must have the same length.
static_assert(sizeof(unshifted_characters) == sizeof(shifted_characters));

char shifted(char plain) {
    if (plain >= 'a' && plain <= 'z')
        return static_cast<char>(plain - 'a' + 'A');
    if (plain == '\0')
        return plain;
    if (const char* found = std::strchr(unshifted_characters, plain))
        return shifted_characters[found - unshifted_characters];
    // Characters without a pair stay as they are: the space, or a '!' that a layout gives
    // unshifted.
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

    // Must precede the named keys, where Enter matches whatever modifiers are held.
    if (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))
        return {Action::toggle_fullscreen, 0};
    // Tested before the Ctrl letters, which would otherwise turn Ctrl-C into the code for byte 3.
    if (ctrl && (key == SDLK_c || key == SDLK_PAUSE))
        return {Action::interrupt, 0};
    if (key == SDLK_TAB && shift)
        return keystroke(codes::shift_tab);
    // Escape, Backspace and Delete lie outside the printable range checked further down, so they
    // have to be found here.
    for (const NamedKey& named : named_keys)
        if (named.key == key)
            return keystroke(named.code);
    // The OR needs a zero low byte in the table's code: Num Lock with keypad 7 puts 0x37 there.
    // The operator keys add 0 and so ignore Num Lock.
    for (const KeypadKey& keypad : keypad_keys)
        if (keypad.key == key)
            return keystroke(num_lock ? static_cast<uint16_t>(keypad.code | keypad.with_num_lock)
                                      : keypad.code);
    // SDL numbers F1 to F12 consecutively, so F3 gives 2 + 1 = 3.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return keystroke(tables.function_key(static_cast<int>(key - SDLK_F1) + 1));

    // Keys that type a character: the layout gives it unshifted.
    if (key < ' ' || key > '~')
        return {Action::none, 0};
    const char plain = static_cast<char>(key);
    const bool letter = plain >= 'a' && plain <= 'z';
    // Ctrl-A gives byte 1 and Ctrl-Z byte 26. Ctrl takes precedence over Alt, and with a
    // non-letter it changes nothing.
    if (ctrl && letter)
        return keystroke(tables.code_for_byte(static_cast<uint8_t>(plain - 'a' + 1)));
    // Alt with a letter gives the letter's scan code and no character.
    if (alt && letter)
        return keystroke(
            static_cast<uint16_t>(tables.code_for_byte(static_cast<uint8_t>(plain)) & 0xFF00));
    // Caps Lock reverses Shift for letters only: with both, 'a' stays 'a', while Caps Lock alone
    // leaves '1' as '1'.
    const bool upper = letter ? shift != caps_lock : shift;
    const char typed = upper ? shifted(plain) : plain;
    return keystroke(tables.code_for_byte(static_cast<uint8_t>(typed)));
}

} // namespace sdl::keys
