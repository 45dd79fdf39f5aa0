/*
 * Routes each console byte to the string last given, which must outlive its use, or, when that is
 * null, to the current back end.
 */
#include "platform/run/console.h"

#include "platform/backend.h"

namespace run::console {

namespace {
std::string* captured = nullptr;
}

void write_byte(uint8_t byte) {
    if (captured != nullptr) {
        captured->push_back(static_cast<char>(byte));
        return;
    }
    backend::current().write_console(byte);
}

void capture_for_tests(std::string* sink) {
    captured = sink;
}

} // namespace run::console
