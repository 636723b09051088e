#include "Descriptor.hpp"

#include <cerrno>
#include <unistd.h>

namespace platform {

void Descriptor::reset(int fd) {
    if (fd_ >= 0 && fd_ != fd) {
        (void)::close(fd_);
    }
    fd_ = fd;
}

Descriptor::Drained Descriptor::drainInto(std::string& into, std::size_t limit) {
    Drained drained;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(fd_, buffer, sizeof buffer);
        if (count > 0) {
            drained.any = true;
            if (into.size() + static_cast<std::size_t>(count) > limit) {
                drained.closed = true;
                drained.overLimit = true;
                return drained;
            }
            into.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        drained.closed = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        return drained;
    }
}

} // namespace platform
