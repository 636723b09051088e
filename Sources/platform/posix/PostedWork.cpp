#include "PostedWork.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

PostedWork::PostedWork() {
    int ends[2];
    if (::pipe(ends) == 0) {
        for (const int end : ends) {
            ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
        }
        wakeRead_.reset(ends[0]);
        wakeWrite_.reset(ends[1]);
    }
}

PostedWork::~PostedWork() = default;

void PostedWork::post(std::function<void()> work) {
    queue_.push(std::move(work));
    const char byte = 1;
    (void)::write(wakeWrite_.get(), &byte, 1); // a full pipe is already readable
}

bool PostedWork::runOne() {
    return queue_.runOne();
}

void PostedWork::clearWakeFd() {
    char buffer[64];
    while (::read(wakeRead_.get(), buffer, sizeof buffer) > 0) {
    }
}

} // namespace platform
