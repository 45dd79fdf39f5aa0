#include "platform/host/display.h"

namespace host::display {

namespace {
const Backend* selected = nullptr;
}

void select(const Backend* backend) { selected = backend; }
const Backend* current() { return selected; }

} // namespace host::display
