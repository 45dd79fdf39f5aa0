// The keyboard buffer behind bioskey. Keys come first from the start-up's script, then, in
// text mode, from the back end's console (a terminal, or the bytes of a piped standard input)
// and, in graphics mode, from the display. A headless graphics run reads no terminal: once its
// keys are used up, one poll finds nothing and the next finds ESC, so the clock shows one
// reading and the run ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace run::keyboard {

void push_scripted(std::span<const uint16_t> codes);

// From now on no key is read from standard input or the terminal, only the scripted ones:
// the measurement draws its reference card headless while standard input is the user's
// (the capture itself with "--measure -", the rest of a loop's list).
void read_no_standard_input();

// bioskey(1): true when a keystroke is waiting; it stays in the buffer.
bool key_waiting();
// bioskey(0): waits for a keystroke and removes it.
uint16_t take_key();
// The code of the waiting keystroke, for key_waiting's caller.
uint16_t peek_key();

// Waits up to timeout_ms of real time. A window keeps answering meanwhile, and keystrokes
// that arrive wait in the buffer.
void wait_keeping_keys(int timeout_ms);

// In graphics mode with a display that has a keyboard: waits up to timeout for a keystroke,
// which then waits in the buffer. True when one is waiting; elsewhere false at once.
bool wait_in_display(std::chrono::microseconds timeout);

void reset_for_tests();

} // namespace run::keyboard
