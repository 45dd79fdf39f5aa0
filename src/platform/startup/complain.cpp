#include "platform/startup/complain.h"

#include <cstdio>

namespace startup {

void complain(const std::string& message) {
    std::fprintf(stderr, "crtcard: %s\n", message.c_str());
}

} // namespace startup
