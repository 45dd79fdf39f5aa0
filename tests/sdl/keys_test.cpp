// The window's keys as PC keystroke codes, the same as the terminal's.
#include "platform/sdl/keys.h"

#include <gtest/gtest.h>

#include "platform/run/key_codes.h"

namespace {

using sdl::keys::Action;
using sdl::keys::Translation;

// The code lookups are handed to translate() by the caller. These are the real run::key_codes
// entries rather than stubs, so a changed code there can fail the rows below too.
const sdl::keys::CodeTables tables{run::key_codes::code_for_byte, run::key_codes::function_key};

// One key press and what translate() must make of it.
struct KeyCase {
    // Used only in the failure message, to tell which row went wrong.
    const char* what;
    // The key without its modifiers applied: Shift+8 is SDLK_8 with a shift bit, not the code of
    // '*'.
    SDL_Keycode key;
    // SDL's KMOD_ bits or'ed together. Left and right keys have separate bits, and the locks are
    // bits here as well, so Caps Lock with the right Shift is one value.
    uint16_t modifiers;
    // The code is 0 in every row whose action is not a keystroke.
    Translation expected;
};

// A keystroke code has the scan code in its high byte and the character in its low byte: 0x1E61 is
// key 0x1E with 'a' (0x61). Shift or Caps Lock alone changes the low byte to 0x41, and both
// together cancel out to 0x61. Keys without a character have a low byte of 0, so keypad 7 is
// 0x4737 with Num Lock and 0x4700 without it.
TEST(WindowKeys, KeysGiveTheTerminalsCodes) {
    // clang-format off
    const KeyCase cases[] = {
        {"a",              SDLK_a,         KMOD_NONE,           {Action::keystroke, 0x1E61}},
        {"Shift+a",        SDLK_a,         KMOD_LSHIFT,         {Action::keystroke, 0x1E41}},
        {"Caps Lock a",    SDLK_a,         KMOD_CAPS,           {Action::keystroke, 0x1E41}},
        {"Caps Shift a",   SDLK_a,         KMOD_CAPS | KMOD_RSHIFT, {Action::keystroke, 0x1E61}},
        {"8",              SDLK_8,         KMOD_NONE,           {Action::keystroke, 0x0938}},
        {"Shift+8",        SDLK_8,         KMOD_LSHIFT,         {Action::keystroke, 0x092A}},
        {"Shift+/",        SDLK_SLASH,     KMOD_LSHIFT,         {Action::keystroke, 0x353F}},
        {"space",          SDLK_SPACE,     KMOD_NONE,           {Action::keystroke, 0x3920}},
        {"Ctrl+a",         SDLK_a,         KMOD_LCTRL,          {Action::keystroke, 0x1E01}},
        {"Alt+x",          SDLK_x,         KMOD_LALT,           {Action::keystroke, 0x2D00}},
        {"Enter",          SDLK_RETURN,    KMOD_NONE,           {Action::keystroke, 0x1C0D}},
        {"keypad Enter",   SDLK_KP_ENTER,  KMOD_NONE,           {Action::keystroke, 0x1C0D}},
        {"Esc",            SDLK_ESCAPE,    KMOD_NONE,           {Action::keystroke, 0x011B}},
        {"Backspace",      SDLK_BACKSPACE, KMOD_NONE,           {Action::keystroke, 0x0E08}},
        {"Tab",            SDLK_TAB,       KMOD_NONE,           {Action::keystroke, 0x0F09}},
        {"Shift+Tab",      SDLK_TAB,       KMOD_LSHIFT,         {Action::keystroke, 0x0F00}},
        {"Up",             SDLK_UP,        KMOD_NONE,           {Action::keystroke, 0x4800}},
        {"PgDn",           SDLK_PAGEDOWN,  KMOD_NONE,           {Action::keystroke, 0x5100}},
        {"Del",            SDLK_DELETE,    KMOD_NONE,           {Action::keystroke, 0x5300}},
        {"F1",             SDLK_F1,        KMOD_NONE,           {Action::keystroke, 0x3B00}},
        {"F10",            SDLK_F10,       KMOD_NONE,           {Action::keystroke, 0x4400}},
        {"F12",            SDLK_F12,       KMOD_NONE,           {Action::keystroke, 0x8600}},
        {"keypad 7 (Num)", SDLK_KP_7,      KMOD_NUM,            {Action::keystroke, 0x4737}},
        {"keypad 7",       SDLK_KP_7,      KMOD_NONE,           {Action::keystroke, 0x4700}},
        {"keypad +",       SDLK_KP_PLUS,   KMOD_NONE,           {Action::keystroke, 0x4E2B}},
        {"Alt+Enter",      SDLK_RETURN,    KMOD_LALT,           {Action::toggle_fullscreen, 0}},
        {"Ctrl+C",         SDLK_c,         KMOD_RCTRL,          {Action::interrupt, 0}},
        {"Ctrl+Break",     SDLK_PAUSE,     KMOD_LCTRL,          {Action::interrupt, 0}},
        {"Shift alone",    SDLK_LSHIFT,    KMOD_LSHIFT,         {Action::none, 0}},
        {"Print Screen",   SDLK_PRINTSCREEN, KMOD_NONE,         {Action::none, 0}},
        {"a non-ASCII key", 0xE9,          KMOD_NONE,           {Action::none, 0}},
    };
    // clang-format on
    for (const KeyCase& c : cases) {
        const Translation got = sdl::keys::translate(c.key, c.modifiers, tables);
        // EXPECT rather than ASSERT, so that one wrong row does not hide those after it.
        EXPECT_EQ(got.action, c.expected.action) << c.what;
        // Compared for the other actions too, so a stray code beside an interrupt fails. std::hex
        // stays in force for the rest of the message, so it covers both numbers.
        EXPECT_EQ(got.code, c.expected.code)
            << c.what << ": 0x" << std::hex << got.code << " instead of 0x" << c.expected.code;
    }
}

} // namespace
