#include "platform/sdl/video_start.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

namespace sdl::video_start {

namespace {

// The process's open descriptors now, leaving out the one that reads them: it is closed
// again at once, and the next socket may well get its number.
std::set<int> open_descriptors() {
    std::set<int> descriptors;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                descriptors.insert(std::atoi(entry->d_name));
        descriptors.erase(dirfd(dir));
        closedir(dir);
    }
    return descriptors;
}

// Ends every socket opened since before: a read or wait on it returns at once, so the
// connection that uses it fails as if the display had gone away.
void shut_down_new_sockets(const std::set<int>& before) {
    for (const int fd : open_descriptors()) {
        struct stat status {};
        if (before.count(fd) == 0 && fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode))
            shutdown(fd, SHUT_RDWR);
    }
}

// Runs SDL's video start-up and returns whether it started; should it still wait after the
// limit, the sockets it opened are shut down (again every so often, should it try another
// connection) until it returns, and gave_up is set.
bool start_within_limit(bool& gave_up) {
    const std::set<int> before = open_descriptors();
    std::mutex mutex;
    std::condition_variable finished_changed;
    bool finished = false;
    std::thread watch([&] {
        std::unique_lock lock(mutex);
        if (finished_changed.wait_for(lock, answer_limit, [&] { return finished; }))
            return;
        gave_up = true;
        do {
            shut_down_new_sockets(before);
        } while (!finished_changed.wait_for(lock, std::chrono::milliseconds(100),
                                            [&] { return finished; }));
    });
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    finished_changed.notify_one();
    watch.join();
    return started;
}

// What was written to a file: its lines, without empty ones, joined with "; ".
std::string one_line(int fd) {
    std::string text;
    char buffer[512];
    if (lseek(fd, 0, SEEK_SET) == 0) {
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096;)
            text.append(buffer, static_cast<size_t>(n));
    }
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view part(text.data() + start, end - start);
        while (!part.empty() && (part.back() == '\r' || part.back() == ' '))
            part.remove_suffix(1);
        if (!part.empty()) {
            if (!line.empty())
                line += "; ";
            line += part;
        }
        start = end + 1;
    }
    return line;
}

std::string display_name() {
    if (const char* x = std::getenv("DISPLAY"))
        return x;
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"))
        return wayland;
    return "";
}

// A desktop names itself in the environment: DISPLAY for X11, WAYLAND_DISPLAY for Wayland.
// Where only one is named SDL is held to it, so that a failure is that window system's and
// not the noise of the next driver SDL would try in vain (libwayland's complaint about
// XDG_RUNTIME_DIR after an X server refused); SDL_VIDEODRIVER, when set, is SDL's to read.
void hold_to_the_named_window_system() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr)
        return;
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (x11 != wayland)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 ? "x11" : "wayland");
}

// Set once the display did not answer: asking it again (the display's size is asked before
// the window opens) would only wait as long once more.
std::string silent_display;

} // namespace

bool start(std::string& failure) {
    if (!silent_display.empty()) {
        failure = silent_display;
        return false;
    }
    hold_to_the_named_window_system();
    // Standard error goes to a file of its own while the window system is reached, so that
    // what it says there can be told as the reason of a failure; it is kept back on success,
    // where it would be the libraries' noise.
    const int captured = memfd_create("crtcard-video-start", MFD_CLOEXEC);
    const int saved_error = captured >= 0 ? dup(STDERR_FILENO) : -1;
    if (saved_error >= 0)
        dup2(captured, STDERR_FILENO);
    bool gave_up = false;
    bool started = start_within_limit(gave_up);
    if (saved_error >= 0) {
        dup2(saved_error, STDERR_FILENO);
        close(saved_error);
    }
    if (gave_up) {
        // A connection that answered only as it was cut is of no use either.
        if (started)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        started = false;
        failure = "display '" + display_name() + "' did not answer within " +
                  std::to_string(answer_limit.count() / 1000) + " seconds";
        silent_display = failure;
    } else if (started) {
        failure = captured >= 0 ? one_line(captured) : "";
    } else {
        const std::string said = captured >= 0 ? one_line(captured) : "";
        const char* sdl_error = SDL_GetError();
        failure = !said.empty()                             ? said
                  : sdl_error != nullptr && *sdl_error != 0 ? sdl_error
                                                            : "SDL cannot start its video";
        // Which display, unless SDL was told a driver of its own.
        if (std::getenv("SDL_VIDEODRIVER") == nullptr && !display_name().empty())
            failure = "cannot open display '" + display_name() + "': " + failure;
    }
    if (captured >= 0)
        close(captured);
    return started;
}

} // namespace sdl::video_start
