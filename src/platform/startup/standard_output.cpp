/*
 * Fills closed standard descriptors at start and remembers whether output was among them, since
 * afterwards the descriptor itself looks open. The message and write go by that memory.
 */
#include "platform/startup/standard_output.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/startup/complain.h"

namespace startup::standard_output {

namespace {

bool output_closed = false;

} // namespace

void keep_descriptors_taken() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        output_closed = output_closed || fd == STDOUT_FILENO;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // open gives the lowest free number, so with 0 open and 1 closed it returns 1 and nothing
        // needs moving.
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

bool was_closed() {
    return output_closed;
}

std::string closed_message() {
    return std::string("write error: ") + std::strerror(EBADF);
}

bool write(std::string_view text, std::FILE* stream) {
    if (stream == stdout && output_closed) {
        complain(closed_message());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // fwrite may only have filled the buffer, so a full disk can first show at the flush.
    if (std::fflush(stream) != 0 || !written || std::ferror(stream)) {
        const int error_number = errno;
        complain(std::string("write error: ") + std::strerror(error_number));
        return false;
    }
    return true;
}

} // namespace startup::standard_output
