/*
 * Keeps one first-in, first-out queue of keystroke codes, to which scripted keys, the console and
 * the display all append. key_waiting and take_key call fetch only when the queue is empty, so
 * keys already held go first. fetch chooses its source anew at each call from the screen mode, and
 * returns false when there is none; take_key then queues an Esc at once, key_waiting after one
 * empty poll.
 */
#include "platform/run/keyboard.h"

#include <chrono>
#include <deque>

#include "platform/backend.h"
#include "platform/run/key_codes.h"
#include "platform/screen.h"

namespace run::keyboard {

namespace {

std::deque<uint16_t> buffer;
bool headless_poll_came_up_empty = false;
bool standard_input_left_alone = false;

bool in_graphics_mode() {
    return screen::active();
}

const backend::Display* display_with_keys() {
    const backend::Display* display = backend::current().display;
    return display != nullptr && display->wait_for_key != nullptr ? display : nullptr;
}

// Keys piped in still reach a headless graphics run; a terminal's do not.
bool pipe_has_more() {
    const backend::Backend& console = backend::current();
    return !console.keys_typed() && !console.keys_ended();
}

// Looks for one more keystroke, waiting up to timeout_ms (negative: until one comes).
// Returns false when no source can ever give one in this mode.
bool fetch(int timeout_ms) {
    // With standard input left alone, the one source still asked is a display with keys in
    // graphics mode.
    if (standard_input_left_alone && !(in_graphics_mode() && display_with_keys() != nullptr))
        return false;
    const backend::Backend& console = backend::current();
    if (in_graphics_mode()) {
        if (const backend::Display* display = display_with_keys()) {
            // An endless wait is cut into slices of 100 ms here. The result is true even when a
            // slice brings no key, so take_key loops until the queue holds one.
            if (auto code = display->wait_for_key(
                    std::chrono::milliseconds(timeout_ms < 0 ? 100 : timeout_ms)))
                buffer.push_back(*code);
            return true;
        }
        if (pipe_has_more()) {
            if (auto code = console.read_key(timeout_ms)) {
                // An Esc read as the input ends is not queued; a later fetch then returns false
                // and its caller supplies the Esc.
                if (!console.keys_ended() || *code != key_codes::escape)
                    buffer.push_back(*code);
            }
            return true;
        }
        return false;
    }
    if (auto code = console.read_key(timeout_ms))
        buffer.push_back(*code);
    return true;
}

} // namespace

void push_scripted(std::span<const uint16_t> codes) {
    buffer.insert(buffer.end(), codes.begin(), codes.end());
}

void read_no_standard_input() {
    standard_input_left_alone = true;
}

bool key_waiting() {
    if (buffer.empty() && !fetch(0)) {
        // Nothing can come any more: let one poll pass, then pretend a key.
        if (!headless_poll_came_up_empty) {
            // Only reset_for_tests clears this flag, so one such poll comes up empty in a run and
            // later ones find Esc at once.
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
    if (const backend::Display* display = in_graphics_mode() ? display_with_keys() : nullptr) {
        if (auto code = display->wait_for_key(std::chrono::milliseconds(timeout_ms)))
            buffer.push_back(*code);
        return;
    }
    backend::current().sleep(std::chrono::milliseconds(timeout_ms));
}

bool wait_in_display(std::chrono::microseconds timeout) {
    if (!buffer.empty())
        return true;
    const backend::Display* display = in_graphics_mode() ? display_with_keys() : nullptr;
    if (display == nullptr)
        return false;
    if (auto code = display->wait_for_key(timeout))
        buffer.push_back(*code);
    return !buffer.empty();
}

void reset_for_tests() {
    buffer.clear();
    headless_poll_came_up_empty = false;
    standard_input_left_alone = false;
}

} // namespace run::keyboard
