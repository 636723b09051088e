// Repeating timers for main loops that wait themselves: on the steady clock, or on a clock of
// the caller's (the simulated desktop's virtual time). Main thread only.
#pragma once

#include "Platform.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class TimerQueue {
public:
    using Clock = std::chrono::steady_clock;

    explicit TimerQueue(std::function<Clock::time_point()> now = &Clock::now)
        : now_(std::move(now)) {}

    std::unique_ptr<Timer> schedule(double intervalSeconds, std::function<void()> tick);
    // Runs the earliest timer that is due, if any; true if one ran.
    bool runDue();
    // When the next timer is due; absent when no timer is live.
    std::optional<Clock::time_point> nextDue();
    // How long a loop may wait for the next timer: rounded up to whole milliseconds, never
    // negative; absent when no timer is live (wait without a timeout).
    std::optional<std::chrono::milliseconds> waitUntilNextDue();
    // How many live timers repeat at this interval.
    [[nodiscard]] std::size_t countLive(double intervalSeconds) const;

    struct State;

private:
    std::function<Clock::time_point()> now_;
    std::vector<std::shared_ptr<State>> timers_;
};

} // namespace platform
