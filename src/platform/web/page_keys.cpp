#include "platform/web/page_keys.h"

#include "platform/run/key_codes.h"

namespace web::page_keys {

namespace {

namespace codes = run::key_codes;

struct NamedKey {
    std::string_view key; // KeyboardEvent.key
    uint16_t code;
};

// Keys that type no character, by the browser's names for them.
// clang-format off
constexpr NamedKey named_keys[] = {
    {"Enter",     codes::enter},
    {"Escape",    codes::escape},
    {"Backspace", codes::backspace},
    {"Tab",       codes::tab},
    {"ArrowUp",   codes::up},
    {"ArrowDown", codes::down},
    {"ArrowLeft", codes::left},
    {"ArrowRight",codes::right},
    {"Home",      codes::home},
    {"End",       codes::end},
    {"PageUp",    codes::page_up},
    {"PageDown",  codes::page_down},
    {"Insert",    codes::insert},
    {"Delete",    codes::del},
    {"Clear",     codes::keypad_centre}, // the keypad's 5 without Num Lock
};
// clang-format on

// The keypad, by KeyboardEvent.code: its code without Num Lock, and the character Num Lock
// adds to it (0: none). With Num Lock the browser's key is that character.
struct KeypadKey {
    std::string_view code;
    uint16_t pc_code;
    char with_num_lock;
};

// clang-format off
constexpr KeypadKey keypad_keys[] = {
    {"Numpad7",        codes::home,            '7'},
    {"Numpad8",        codes::up,              '8'},
    {"Numpad9",        codes::page_up,         '9'},
    {"Numpad4",        codes::left,            '4'},
    {"Numpad5",        codes::keypad_centre,   '5'},
    {"Numpad6",        codes::right,           '6'},
    {"Numpad1",        codes::end,             '1'},
    {"Numpad2",        codes::down,            '2'},
    {"Numpad3",        codes::page_down,       '3'},
    {"Numpad0",        codes::insert,          '0'},
    {"NumpadDecimal",  codes::del,             '.'},
    {"NumpadAdd",      codes::keypad_plus,     0},
    {"NumpadSubtract", codes::keypad_minus,    0},
    {"NumpadMultiply", codes::keypad_multiply, 0},
    {"NumpadDivide",   codes::keypad_divide,   0},
};
// clang-format on

Translation keystroke(uint16_t code) {
    return {Action::keystroke, code};
}

// "F1" to "F12": the number, else 0.
int function_number(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F')
        return 0;
    int number = 0;
    for (const char c : key.substr(1)) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 12 ? number : 0;
}

} // namespace

Translation translate(std::string_view key, std::string_view code, unsigned modifiers) {
    const bool is_ctrl = (modifiers & ctrl) != 0;
    const bool is_alt = (modifiers & alt) != 0;
    if (is_alt && key == "Enter")
        return {Action::toggle_fullscreen, 0};
    // The system's own shortcuts (Command on a Mac) are not the PC's keys.
    if ((modifiers & meta) != 0)
        return {Action::none, 0};
    if (key == "Tab" && (modifiers & shift) != 0)
        return keystroke(codes::shift_tab);
    for (const KeypadKey& keypad : keypad_keys) {
        if (keypad.code != code)
            continue;
        const bool typed =
            keypad.with_num_lock != 0 && key.size() == 1 && key[0] == keypad.with_num_lock;
        return keystroke(typed ? static_cast<uint16_t>(keypad.pc_code |
                                                       static_cast<uint8_t>(keypad.with_num_lock))
                               : keypad.pc_code);
    }
    for (const NamedKey& named : named_keys)
        if (named.key == key)
            return keystroke(named.code);
    if (const int number = function_number(key))
        return keystroke(codes::function_key(number));

    // Keys that type a character: the browser gives it as the layout types it, shifted.
    if (key.size() != 1 || key[0] < ' ' || key[0] > '~')
        return {Action::none, 0};
    const char typed = key[0];
    const bool letter = (typed >= 'a' && typed <= 'z') || (typed >= 'A' && typed <= 'Z');
    const char lower = typed >= 'A' && typed <= 'Z' ? static_cast<char>(typed - 'A' + 'a') : typed;
    if (is_ctrl && letter)
        return keystroke(codes::code_for_byte(static_cast<uint8_t>(lower - 'a' + 1)));
    // Alt with a letter gives the letter's scan code and no character.
    if (is_alt && letter)
        return keystroke(
            static_cast<uint16_t>(codes::code_for_byte(static_cast<uint8_t>(lower)) & 0xFF00));
    return keystroke(codes::code_for_byte(static_cast<uint8_t>(typed)));
}

uint16_t tap_code() {
    return codes::space;
}

} // namespace web::page_keys
