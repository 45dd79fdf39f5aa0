// An X server of a test's own, for tests of the window.
#pragma once

#include <memory>
#include <string>

#include "support/process.h"

namespace test_support {

// Starts Xvfb with one screen of the given size ("1280x1024") on a display number it chooses
// itself, and stops it again when destroyed. display() is empty when the server did not start.
class Xvfb {
  public:
    explicit Xvfb(const std::string& screen = "1280x1024");
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb();
    const std::string& display() const { return display_; }
    // Ends the server now, as a crash or a shutdown would.
    void stop();

  private:
    std::unique_ptr<process::Running> server_;
    std::string display_;
};

} // namespace test_support
