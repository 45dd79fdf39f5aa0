#include "platform/host/keyboard.h"

#include <chrono>
#include <deque>
#include <thread>

#include "platform/host/display.h"
#include "platform/host/key_codes.h"
#include "platform/host/terminal.h"
#include "platform/screen.h"

namespace host::keyboard {

namespace {

std::deque<uint16_t> buffer;
bool headless_poll_came_up_empty = false;

bool in_graphics_mode() {
    return screen::active();
}

bool display_has_keyboard() {
    const display::Backend* backend = display::current();
    return backend != nullptr && backend->wait_for_key != nullptr;
}

// A piped standard input still has keys for a headless graphics run; a terminal does not.
bool pipe_has_more() {
    return !terminal::input_is_terminal() && !terminal::input_ended();
}

// Looks for one more keystroke, waiting up to timeout_ms (negative: until one comes).
// Returns false when no source can ever give one in this mode.
bool fetch(int timeout_ms) {
    if (in_graphics_mode()) {
        if (display_has_keyboard()) {
            if (auto code = display::current()->wait_for_key(
                    std::chrono::milliseconds(timeout_ms < 0 ? 100 : timeout_ms)))
                buffer.push_back(*code);
            return true;
        }
        if (pipe_has_more()) {
            if (auto code = terminal::read_key(timeout_ms)) {
                if (!terminal::input_ended() || *code != key_codes::escape)
                    buffer.push_back(*code);
            }
            return true;
        }
        return false;
    }
    if (auto code = terminal::read_key(timeout_ms))
        buffer.push_back(*code);
    return true;
}

} // namespace

void push_scripted(std::span<const uint16_t> codes) {
    buffer.insert(buffer.end(), codes.begin(), codes.end());
}

bool key_waiting() {
    if (buffer.empty() && !fetch(0)) {
        // Nothing can come any more: let one poll pass, then pretend a key.
        if (!headless_poll_came_up_empty) {
            headless_poll_came_up_empty = true;
            return false;
        }
        buffer.push_back(key_codes::escape);
    }
    return !buffer.empty();
}

uint16_t peek_key() {
    return buffer.empty() ? 0 : buffer.front();
}

uint16_t take_key() {
    while (buffer.empty()) {
        if (!fetch(-1))
            buffer.push_back(key_codes::escape);
    }
    const uint16_t code = buffer.front();
    buffer.pop_front();
    return code;
}

void wait_keeping_keys(int timeout_ms) {
    if (in_graphics_mode() && display_has_keyboard()) {
        if (auto code = display::current()->wait_for_key(std::chrono::milliseconds(timeout_ms)))
            buffer.push_back(*code);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
}

bool wait_in_display(std::chrono::microseconds timeout) {
    if (!buffer.empty())
        return true;
    if (!in_graphics_mode() || !display_has_keyboard())
        return false;
    if (auto code = display::current()->wait_for_key(timeout))
        buffer.push_back(*code);
    return !buffer.empty();
}

void reset_for_tests() {
    buffer.clear();
    headless_poll_came_up_empty = false;
}

} // namespace host::keyboard
