// Where a capture's bytes come from: a file, standard input ("-") or bytes in memory. They
// are handed to the decoders a block at a time, never held whole, and only up to a cap, so
// that a device or a pipe that never ends (/dev/zero, a stuck writer) costs neither memory
// nor unbounded time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace measure {

class CaptureInput {
  public:
    // Bytes in memory, as the tests and the fuzz target hand them over. The name is empty.
    explicit CaptureInput(std::span<const uint8_t> bytes);
    // A file, or standard input for "-"; it is closed with this object. On a failure (no
    // such file, a directory, a terminal, a regular file beyond the cap) failed() is true
    // with the reason.
    explicit CaptureInput(const std::string& path);
    ~CaptureInput();
    CaptureInput(const CaptureInput&) = delete;
    CaptureInput& operator=(const CaptureInput&) = delete;

    // The capture's name in messages: its path, "standard input", or empty for memory.
    const std::string& name() const { return name_; }

    // The first bytes, up to count of them (fewer when the input is shorter); they are
    // handed out again by the first next_block.
    std::span<const uint8_t> peek(size_t count);

    // The next bytes in order, empty at the end or on a failure. Never more than the cap in
    // all: the block that would pass it is a failure ("too large") instead. It throws nothing,
    // so that the decoders can call it from inside libjpeg.
    std::span<const uint8_t> next_block() noexcept;

    // Lowers the cap, once the picture's size is known, to what a picture of that size can
    // need; false (failed) when more than that has been handed out already.
    bool limit_to_picture(int64_t pixels);

    bool failed() const { return !failure_.empty() || out_of_memory_; }
    // The whole reason, naming the input: "cannot read /tmp: Is a directory".
    const std::string& failure() const;

  private:
    std::span<const uint8_t> take_block();
    bool fill();
    bool within_cap();
    void fail(const std::string& reason);

    std::string name_;
    int fd_ = -1;
    std::span<const uint8_t> memory_; // the bytes not handed out yet, for an input in memory
    std::vector<uint8_t> block_;      // for a file: what was read and is not handed out yet
    size_t block_start_ = 0, block_end_ = 0;
    bool ended_ = false;
    int64_t handed_out_ = 0;
    int64_t cap_;
    bool picture_known_ = false;
    std::string failure_;
    bool out_of_memory_ = false;
};

} // namespace measure
