/*
 * Runs an Xvfb child process and learns its display number through a pipe. The constructor blocks
 * until the server writes a full line or closes its end, so a non-empty display_ means the server
 * has reported its number. The destructor goes through stop(), which leaves display_ as it was.
 */
#include "support/xvfb.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test_support {

Xvfb::Xvfb(const std::string& screen) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return;
    // -displayfd: the server picks a free display number and writes it to the pipe when ready.
    std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(pipe_ends[1]),
                                     "-screen",   "0",          screen + "x24",
                                     "-nolisten", "tcp"};
    // These pointers refer into args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Without this the parent would hold a write end itself, and the read below would never see
    // end of file if the server died early.
    close(pipe_ends[1]);
    std::string number;
    char byte = 0;
    while (pid_ > 0 && read(pipe_ends[0], &byte, 1) == 1 && byte != '\n')
        number += byte;
    close(pipe_ends[0]);
    if (!number.empty())
        display_ = ":" + number;
}

void Xvfb::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        // Marks the child as reaped, so a second stop() does nothing.
        pid_ = -1;
    }
}

Xvfb::~Xvfb() {
    stop();
}

} // namespace test_support
