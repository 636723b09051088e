#include "PollLoop.hpp"

#include "ProbeCore/Timestamp.hpp"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <poll.h>

namespace platform {

void PollLoop::addSource(int fd, std::function<bool()> pump, Due due) {
    sources_.push_back({fd, std::move(pump), std::move(due), true});
}

int PollLoop::soonestDue(int wait) const {
    for (const Source& source : sources_) {
        const auto due = source.due ? source.due() : std::nullopt;
        if (!due) {
            continue;
        }
        const auto bounded = std::clamp<std::chrono::milliseconds::rep>(
            due->count(), 0, std::numeric_limits<int>::max());
        wait = wait < 0 ? static_cast<int>(bounded) : std::min(wait, static_cast<int>(bounded));
    }
    return wait;
}

void PollLoop::forgetDescriptor(int fd) {
    for (Source& source : sources_) {
        if (source.fd == fd) {
            source.fd = -1; // poll() skips negative descriptors
        }
    }
}

void PollLoop::waitOn(int fd, bool wait) {
    for (Source& source : sources_) {
        if (source.fd == fd) {
            source.waited = wait;
        }
    }
}

std::unique_ptr<Timer> PollLoop::scheduleRepeatingTimer(double intervalSeconds,
                                                        std::function<void()> tick) {
    return timers_.schedule(intervalSeconds, std::move(tick));
}

void PollLoop::postToMainThread(std::function<void()> work) {
    posted_.post(std::move(work));
}

void PollLoop::run() {
    constexpr std::size_t wakeIndex = 0;
    constexpr std::size_t firstSourceIndex = 1;
    std::vector<pollfd> descriptors;
    while (true) {
        bool busy = false;
        for (const Source& source : sources_) {
            busy = source.pump() || busy;
        }
        busy = timers_.runDue() || busy;
        busy = posted_.runOne() || busy;
        if (busy) {
            continue;
        }
        int timeout = -1; // idle: no wake-ups at all
        if (const auto wait = timers_.waitUntilNextDue()) {
            timeout = static_cast<int>(wait->count());
        }
        timeout = soonestDue(timeout);
        descriptors.assign(firstSourceIndex + sources_.size(), pollfd{});
        descriptors[wakeIndex] = {posted_.wakeFd(), POLLIN, 0};
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            descriptors[firstSourceIndex + i] = {sources_[i].polled(), POLLIN, 0};
        }
        if (::poll(descriptors.data(), descriptors.size(), timeout) < 0 && errno != EINTR) {
            continue;
        }
        if ((descriptors[wakeIndex].revents & POLLIN) != 0) {
            posted_.clearWakeFd();
        }
    }
}

bool PollLoop::serveSourcesUntil(int wakeFd, std::chrono::steady_clock::time_point deadline) {
    std::vector<pollfd> descriptors;
    while (true) {
        bool busy = false;
        for (const Source& source : sources_) {
            busy = source.pump() || busy;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        descriptors.assign(1 + sources_.size(), pollfd{});
        descriptors[0] = {wakeFd, POLLIN, 0};
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            descriptors[1 + i] = {sources_[i].polled(), POLLIN, 0};
        }
        const int timeout = busy ? 0 : soonestDue(static_cast<int>(left.count()));
        if (::poll(descriptors.data(), descriptors.size(), timeout) < 0 && errno != EINTR) {
            continue;
        }
        if ((descriptors[0].revents & POLLIN) != 0) {
            return true;
        }
    }
}

double PollLoop::now() {
    return probe::wallClockSeconds();
}

double PollLoop::bootTime() {
#if defined(CLOCK_BOOTTIME)
    // The time since the start, sleep included.
    timespec up{};
    if (::clock_gettime(CLOCK_BOOTTIME, &up) == 0) {
        return now() - (static_cast<double>(up.tv_sec) + static_cast<double>(up.tv_nsec) / 1e9);
    }
#endif
    return MainLoop::bootTime();
}

} // namespace platform
