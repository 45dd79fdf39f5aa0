// Keys pressed in the page, by the browser's names for them, as the PC's keystrokes: the same
// codes the terminal and the window give.
#include "platform/web/page_keys.h"

#include <gtest/gtest.h>

namespace {

using web::page_keys::Action;
using web::page_keys::Translation;

// translate() needs both names: the key tells what was typed, the code which physical key typed
// it. Numpad7 gives 0x4737 as "7" but 0x4700 as "Home", while "8" and "*" from Digit8 share the
// high byte 0x09.
struct KeyCase {
    const char* key;
    const char* code;
    unsigned modifiers;
    // With the actions none and toggle_fullscreen the keystroke code is 0.
    Translation expected;
};

constexpr unsigned shift = web::page_keys::shift;
constexpr unsigned ctrl = web::page_keys::ctrl;
constexpr unsigned alt = web::page_keys::alt;
constexpr unsigned meta = web::page_keys::meta;

// The high byte is the key's scan code and the low byte its character: "a" is 0x1E with 0x61. Keys
// without a character have 0 there, as in ArrowUp's 0x4800. Ctrl turns c (0x63) into the control
// code 0x03, Alt clears the low byte of x, and Shift+Tab gives 0x0F00. Alt+Enter is a command and
// sends no keystroke. A lone Shift, F13, é, a dead key and r with meta held give nothing.
TEST(PageKeys, AreThePcsKeystrokes) {
    // clang-format off
    const KeyCase cases[] = {
        {"a",          "KeyA",          0,     {Action::keystroke, 0x1E61}},
        {"A",          "KeyA",          shift, {Action::keystroke, 0x1E41}},
        {"8",          "Digit8",        0,     {Action::keystroke, 0x0938}},
        {"*",          "Digit8",        shift, {Action::keystroke, 0x092A}},
        {" ",          "Space",         0,     {Action::keystroke, 0x3920}},
        {"Enter",      "Enter",         0,     {Action::keystroke, 0x1C0D}},
        {"Enter",      "NumpadEnter",   0,     {Action::keystroke, 0x1C0D}},
        {"Escape",     "Escape",        0,     {Action::keystroke, 0x011B}},
        {"Backspace",  "Backspace",     0,     {Action::keystroke, 0x0E08}},
        {"Tab",        "Tab",           0,     {Action::keystroke, 0x0F09}},
        {"Tab",        "Tab",           shift, {Action::keystroke, 0x0F00}},
        {"ArrowUp",    "ArrowUp",       0,     {Action::keystroke, 0x4800}},
        {"PageDown",   "PageDown",      0,     {Action::keystroke, 0x5100}},
        {"F1",         "F1",            0,     {Action::keystroke, 0x3B00}},
        {"F10",        "F10",           0,     {Action::keystroke, 0x4400}},
        {"F12",        "F12",           0,     {Action::keystroke, 0x8600}},
        {"7",          "Numpad7",       0,     {Action::keystroke, 0x4737}}, // Num Lock on
        {"Home",       "Numpad7",       0,     {Action::keystroke, 0x4700}}, // and off
        {"Clear",      "Numpad5",       0,     {Action::keystroke, 0x4C00}},
        {"+",          "NumpadAdd",     0,     {Action::keystroke, 0x4E2B}},
        {"c",          "KeyC",          ctrl,  {Action::keystroke, 0x2E03}},
        {"x",          "KeyX",          alt,   {Action::keystroke, 0x2D00}},
        {"Enter",      "Enter",         alt,   {Action::toggle_fullscreen, 0}},
        {"Shift",      "ShiftLeft",     shift, {Action::none, 0}},
        {"F13",        "F13",           0,     {Action::none, 0}},
        {"é",          "KeyE",          0,     {Action::none, 0}},
        {"Dead",       "BracketLeft",   0,     {Action::none, 0}},
        {"r",          "KeyR",          meta,  {Action::none, 0}},
    };
    // clang-format on
    for (const KeyCase& c : cases)
        EXPECT_EQ(web::page_keys::translate(c.key, c.code, c.modifiers), c.expected)
            << c.key << " (" << c.code << ") with " << c.modifiers;
}

// The same code as the " " row above, scan code 0x39 with character 0x20, so a tap looks just like
// a pressed space bar.
TEST(PageKeys, ATapIsTheSpaceBar) {
    EXPECT_EQ(web::page_keys::tap_code(), 0x3920);
}

} // namespace
