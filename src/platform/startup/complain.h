// The start-up's messages: one line on standard error, after the program's name.
#pragma once

#include <string>

namespace startup {

void complain(const std::string& message);

} // namespace startup
