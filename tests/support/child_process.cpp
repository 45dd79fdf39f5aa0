/*
 * Starts a program with posix_spawn, collects its end with waitpid and prepares the environment
 * for it. A ChildProcess owns its child: status_ stays empty until wait() has reaped the process,
 * and the destructor kills and reaps one that still has no status. Callers check started() first,
 * since a failed start shows only there and as an empty result from wait().
 */
#include "support/child_process.h"

#include <cstdlib>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

namespace {

// The pointers lead into the strings of texts, which must stay alive and unchanged while the
// result is used. The null at the end is what the spawn call expects of argv and envp.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (const std::string& text : texts)
        result.push_back(const_cast<char*>(text.c_str()));
    result.push_back(nullptr);
    return result;
}

} // namespace

bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

ChildProcess::ChildProcess(const std::vector<std::string>& args,
                           const std::vector<std::string>& environment,
                           const std::string& output_path) {
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Has to follow the opening of descriptor 1: standard error then shares its file and write
    // position, and neither stream overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The program is searched for on PATH, and args needs at least one entry to name it.
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    // After reaping, the system may give the number to another process, so only a child without a
    // status is killed. The waitpid below keeps it from staying a zombie.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Meant for a child that has started and has not yet been reaped, the only time pid_ is sure to
// name it.
void ChildProcess::signal(int number) const {
    kill(pid_, number);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!status_ && pid_ > 0) {
        int status = 0;
        // WNOHANG returns at once, and the look comes before the deadline test, so a timeout of 0
        // still notices an ended child. The status is kept because a process can be reaped only
        // once; later calls return the stored value.
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        else if (std::chrono::steady_clock::now() >= until)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

// Exit code 3 gives 3 and a kill by signal 9 gives 1009, above the 255 that an exit code can
// reach. A process that never started gives -1 too.
int exit_status(const std::optional<int>& status) {
    if (!status)
        return -1;
    if (WIFSIGNALED(*status))
        return 1000 + WTERMSIG(*status);
    return WEXITSTATUS(*status);
}

std::vector<std::string> window_test_environment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // rfind with position 0 matches only at the start of the entry. SDL_ and CRTCARD_ drop
        // whole families of variables, so a test adds those it needs, such as CRTCARD_FRAME_LOG,
        // to the returned list.
        if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            text.rfind("SDL_", 0) == 0 || text.rfind("CRTCARD_", 0) == 0 ||
            text.rfind("ASAN_OPTIONS=", 0) == 0)
            continue;
        environment.push_back(text);
    }
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    return environment;
}

} // namespace test_support
