// A folder of its own for each test, removed with everything in it afterwards. It is open to
// everyone, so that a run as an ordinary user can reach what lies inside.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>

namespace test_support {

class Scratch {
  public:
    // Named after the running test and the process, and numbered, so that tests run side by
    // side, and two folders of one test, never share one.
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string path(const std::string& name) const;
    const std::filesystem::path& dir() const { return dir_; }

    // Every name in the folder, hidden ones too.
    std::set<std::string> entries() const;

  private:
    std::filesystem::path dir_;
};

// A folder for helpers that make files for the running test without a Scratch of their own
// (the captures of the measurement's tests): made on first use, removed when the test ends.
const Scratch& test_scratch();

// Writes the bytes as the whole file; false when it cannot.
bool write_file(const std::string& path, std::span<const uint8_t> bytes);

} // namespace test_support
