// The program's modules (the window, the measurement), found from the binary's own place and
// opened with dlopen only when they are needed; both are loaded the same way, here.
#pragma once

#include <string>

namespace startup::module_loader {

// Opens the module of this file name and returns its handle. It is looked for in the
// installed module folder beside bin/ (CRTCARD_MODULE_FROM_BINARY, such as ../lib/crtcard) and
// then next to the binary, as in the build tree; never in the current folder or on a search
// path. The first that exists is the one: a broken module is not passed over for another.
// path is the file that was opened. On failure, nullptr, with the reason in error: dlopen's,
// or, with path empty, where it looked when no module file exists there (or that the binary's
// own place is unknown).
void* open(const char* file_name, std::string& path, std::string& error);

// Opens the module of this file name and looks up its entry. nullptr, with failure saying why in
// one line, when the module cannot be found or loaded: "the WHAT module cannot be found: ..."
// or "... cannot be loaded: ...". When the entry is missing, nullptr with failure empty and
// path the module's file.
void* open_entry(const char* what, const char* file_name, const char* entry_name, std::string& path,
                 std::string& failure);

// Loads the module and calls its entry with args, which answers with the module's table. The
// module stays loaded until the process ends. nullptr, with failure saying why, when it cannot
// be loaded, or when it has no such entry or its entry refuses the program: "the WHAT module
// PATH is not the one built with this program".
template <class Table, class... Args>
const Table* load(const char* what, const char* file_name, const char* entry_name,
                  std::string& failure, Args... args) {
    std::string path;
    failure.clear();
    void* entry = open_entry(what, file_name, entry_name, path, failure);
    if (entry == nullptr && !failure.empty())
        return nullptr;
    using Entry = const Table* (*)(Args...);
    const Table* table = entry != nullptr ? reinterpret_cast<Entry>(entry)(args...) : nullptr;
    if (table == nullptr)
        failure = std::string("the ") + what + " module " + path +
                  " is not the one built with this program";
    return table;
}

} // namespace startup::module_loader
