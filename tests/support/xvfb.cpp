#include "support/xvfb.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace test_support {

using namespace std::chrono_literals;

Xvfb::Xvfb(const std::string& screen) {
    // -displayfd: the server picks a free display number and writes it to its standard output
    // when it is ready.
    process::Options options = process::command(
        "Xvfb", {"-displayfd", "1", "-screen", "0", screen + "x24", "-nolisten", "tcp"});
    // It serves until the test stops it.
    options.timeout_ms = 60 * 60 * 1000;
    server_ = std::make_unique<process::Running>(options);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until && !server_->ended()) {
        const std::string written = server_->wait(0ms).standard_output;
        if (const size_t end = written.find('\n'); end != std::string::npos) {
            display_ = ":" + written.substr(0, end);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

void Xvfb::stop() {
    if (server_) {
        server_->signal(SIGTERM);
        server_->wait(10s);
        server_.reset();
    }
}

Xvfb::~Xvfb() {
    stop();
}

} // namespace test_support
