/*
 * Hands a picture's bytes to a decoder in blocks, from memory or from a descriptor, up to a cap on
 * the total. A negative fd_ marks the memory case; otherwise fill reads into block_, where
 * block_start_ to block_end_ is what has not been handed out yet. peek shows the coming bytes
 * without using them up, next_block hands them out and counts them, and limit_to_picture lowers
 * the cap once the size is known. The first failure is kept and ends the reading, so after an
 * empty block the caller has to ask whether the input failed.
 */
#include "platform/measure/capture_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/measure/capture_budget.h"

namespace measure {

namespace {

constexpr size_t block_bytes = 64 * 1024;

// The text of the error that errno holds now, taken before anything else can change it.
std::string system_error() {
    const int number = errno;
    return std::strerror(number);
}

} // namespace

CaptureInput::CaptureInput(std::span<const uint8_t> bytes)
    : memory_(bytes), cap_(capture_byte_cap(largest_capture_pixels)) {
    // The span is only a view, so the caller's bytes must outlive this object. The cap at this
    // point is 16 * 40,000,000 + 16,777,216 = 656,777,216 bytes.
    if (static_cast<int64_t>(bytes.size()) > cap_)
        fail("too large: " + std::to_string(bytes.size()) + " bytes, more than the " +
             std::to_string(cap_) + " a capture can need");
}

CaptureInput::CaptureInput(const std::string& path)
    : name_(path == "-" ? "standard input" : path), cap_(capture_byte_cap(largest_capture_pixels)) {
    if (path == "-") {
        fd_ = STDIN_FILENO;
        if (isatty(fd_)) {
            fail("--measure -: standard input is a terminal; send the capture through a pipe or "
                 "name its file");
            return;
        }
    } else {
        // O_NOCTTY keeps a terminal named as the path from becoming the process's controlling one
        // before isatty refuses it.
        do
            fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) {
            const std::string error = system_error();
            fail("cannot open " + path + ": " + error);
            return;
        }
        if (isatty(fd_)) {
            fail("cannot read " + path + ": it is a terminal, not a picture");
            return;
        }
    }
    struct stat status {};
    if (fstat(fd_, &status) != 0) {
        const std::string error = system_error();
        fail("cannot read " + name_ + ": " + error);
        return;
    }
    // Opening a directory for reading succeeds, so it has to be caught here, before the first
    // read.
    if (S_ISDIR(status.st_mode)) {
        fail("cannot read " + name_ + ": " + std::strerror(EISDIR));
        return;
    }
    // A regular file's size is known at once; a device or a pipe is read up to the cap.
    if (S_ISREG(status.st_mode) && status.st_size > cap_)
        fail(name_ + ": too large: " + std::to_string(status.st_size) + " bytes, more than the " +
             std::to_string(cap_) + " a capture can need");
}

CaptureInput::~CaptureInput() {
    // Standard input was not opened here and is left open; a negative fd_ has nothing to close.
    if (fd_ > STDIN_FILENO)
        close(fd_);
}

void CaptureInput::fail(const std::string& reason) {
    // Later failures are often consequences of the first, so the first reason stays.
    if (failure_.empty())
        failure_ = reason;
    ended_ = true;
}

// Reads more of a file into the block, after what it holds. False at the end, on a failure
// or when the block is full.
bool CaptureInput::fill() {
    if (ended_ || fd_ < 0)
        return false;
    if (block_.empty())
        block_.resize(block_bytes);
    // Starting again at the front overwrites the block handed out last, so its span holds good
    // only until the next read.
    if (block_start_ == block_end_)
        block_start_ = block_end_ = 0;
    // Without this, read would be asked for 0 bytes, return 0 and be taken for the end of the
    // file.
    if (block_end_ == block_.size())
        return false;
    while (true) {
        const ssize_t count = read(fd_, block_.data() + block_end_, block_.size() - block_end_);
        if (count > 0) {
            block_end_ += static_cast<size_t>(count);
            return true;
        }
        if (count == 0) {
            ended_ = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor left non-blocking by whoever opened it: wait for the writer.
            pollfd request{fd_, POLLIN, 0};
            // Waits without a time limit. The result needs no check, since the read that follows
            // meets any error itself.
            poll(&request, 1, -1);
            continue;
        }
        const std::string error = system_error();
        fail("cannot read " + name_ + ": " + error);
        return false;
    }
}

std::span<const uint8_t> CaptureInput::peek(size_t count) {
    if (failed())
        return {};
    if (fd_ < 0)
        return memory_.first(std::min(count, memory_.size()));
    // A pipe may give a few bytes at a time, so this reads on until count bytes are there, the
    // input ends or fails, or the block is full.
    while (block_end_ - block_start_ < count && fill()) {
    }
    return {block_.data() + block_start_, std::min(count, block_end_ - block_start_)};
}

const std::string& CaptureInput::failure() const {
    static const std::string out_of_memory = "out of memory";
    return out_of_memory_ && failure_.empty() ? out_of_memory : failure_;
}

std::span<const uint8_t> CaptureInput::next_block() noexcept {
    try {
        return take_block();
    } catch (const std::bad_alloc&) {
        // Only the text of a failure can ask for memory here.
        out_of_memory_ = true;
        ended_ = true;
        return {};
    }
}

std::span<const uint8_t> CaptureInput::take_block() {
    if (failed())
        return {};
    std::span<const uint8_t> block;
    if (fd_ < 0) {
        block = memory_.first(std::min(block_bytes, memory_.size()));
        memory_ = memory_.subspan(block.size());
    } else {
        // Bytes that peek has read go out first, without another read, so none are lost.
        if (block_start_ == block_end_ && !fill())
            return {};
        block = {block_.data() + block_start_, block_end_ - block_start_};
        block_start_ = block_end_;
    }
    // Counted before the check, so the block that passes the cap is withheld. A picture of
    // 1,000,000 pixels allows 32,777,216 bytes: 500 full blocks pass and the 501st fails.
    handed_out_ += static_cast<int64_t>(block.size());
    if (!within_cap())
        return {};
    return block;
}

bool CaptureInput::within_cap() {
    if (handed_out_ <= cap_)
        return true;
    fail((name_.empty() ? "" : name_ + ": ") + "too large: more than " + std::to_string(cap_) +
         " bytes, the most " + (picture_known_ ? "a picture of its size" : "a capture") +
         " can need");
    return false;
}

bool CaptureInput::limit_to_picture(int64_t pixels) {
    // The cap can only fall. What has been handed out is checked against it at once, and
    // picture_known_ is set before that because the message depends on it.
    cap_ = std::min(cap_, capture_byte_cap(pixels));
    picture_known_ = true;
    return within_cap();
}

} // namespace measure
