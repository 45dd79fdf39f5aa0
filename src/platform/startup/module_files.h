// The program's modules (the window, the measurement), found from the binary's own place and
// opened with dlopen only when they are needed.
#pragma once

#include <string>

namespace startup::module_files {

// Opens the module of this file name and returns its handle, or nullptr with a one-line reason
// in error. The module is looked for in the installed module folder beside bin/
// (CRTCARD_MODULE_FROM_BINARY, such as ../lib/crtcard) and then next to the binary, as in the
// build tree; never in the current folder or on a search path. The first that exists is the
// one: a broken module is not passed over for another.
void* open(const char* file_name, std::string& error);

} // namespace startup::module_files
