// The program's modules (the window, the measurement), found from the binary's own place and
// opened with dlopen only when they are needed.
#pragma once

#include <string>

namespace startup::module_files {

// Opens the module of this file name and returns its handle. It is looked for in the
// installed module folder beside bin/ (CRTCARD_MODULE_FROM_BINARY, such as ../lib/crtcard) and
// then next to the binary, as in the build tree; never in the current folder or on a search
// path. The first that exists is the one: a broken module is not passed over for another.
// path is the file that was opened. On failure, nullptr, with the reason in error: dlopen's,
// or, with path empty, where it looked when no module file exists there (or that the binary's
// own place is unknown).
void* open(const char* file_name, std::string& path, std::string& error);

} // namespace startup::module_files
