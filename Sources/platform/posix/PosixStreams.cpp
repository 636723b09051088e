#include "PosixStreams.hpp"

#include "common/ProcessEnd.hpp"

#include <cerrno>
#include <poll.h>

namespace platform {

void writeAllToDescriptor(int fd, std::string_view bytes) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + offset, bytes.size() - offset);
        if (count > 0) {
            offset += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The parent left the pipe non-blocking: wait for room instead of spinning.
            pollfd output{fd, POLLOUT, 0};
            (void)::poll(&output, 1, -1);
            continue;
        }
        // The reader is gone (with SIGPIPE blocked or ignored), or the descriptor is unusable:
        // there is nobody left to report to.
        endProcess(0);
    }
}

void PosixStreams::writeError(std::string_view text) {
    (void)::write(STDERR_FILENO, text.data(), text.size());
}

} // namespace platform
