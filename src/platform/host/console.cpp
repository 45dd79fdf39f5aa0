/*
 * Routes each byte by one borrowed pointer: the string must outlive its capture, and null sends
 * bytes to the terminal again.
 */
#include "platform/host/console.h"

#include "platform/host/terminal.h"

namespace host::console {

namespace {
std::string* captured = nullptr;
}

void write_byte(uint8_t byte) {
    if (captured != nullptr) {
        captured->push_back(static_cast<char>(byte));
        return;
    }
    terminal::write_byte(byte);
}

void capture_for_tests(std::string* sink) {
    captured = sink;
}

} // namespace host::console
