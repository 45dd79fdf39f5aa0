#include "platform/startup/module_loader.h"

#include <climits>
#include <filesystem>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace startup::module_loader {

namespace {

// Both places are relative to the binary, so a moved tree keeps working. The binary's path
// comes with every link resolved, so the ".." can be taken away by the letters alone. Empty
// when the binary's place cannot be known.
std::vector<std::string> candidate_paths(const char* file_name) {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    const std::filesystem::path folder =
        std::filesystem::path(std::string(path, static_cast<size_t>(length))).parent_path();
    return {(folder / CRTCARD_MODULE_FROM_BINARY / file_name).lexically_normal(),
            folder / file_name};
}

} // namespace

void* open(const char* file_name, std::string& path, std::string& error) {
    const std::vector<std::string> paths = candidate_paths(file_name);
    path.clear();
    if (paths.empty()) {
        error = "the program's own place is unknown";
        return nullptr;
    }
    for (const std::string& candidate : paths) {
        if (access(candidate.c_str(), F_OK) == 0) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) {
        error = "neither " + paths[0] + " nor " + paths[1] + " exists";
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : path;
    }
    return handle;
}

void* open_entry(const char* what, const char* file_name, const char* entry_name, std::string& path,
                 std::string& failure) {
    std::string error;
    void* handle = open(file_name, path, error);
    if (handle == nullptr) {
        failure = std::string("the ") + what + " module " +
                  (path.empty() ? "cannot be found: " : "cannot be loaded: ") + error;
        return nullptr;
    }
    return dlsym(handle, entry_name);
}

} // namespace startup::module_loader
