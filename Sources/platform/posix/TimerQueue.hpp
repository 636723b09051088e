// Repeating timers on the steady clock for main loops that wait themselves (poll, a condition
// variable). Main thread only.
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

    std::unique_ptr<Timer> schedule(double intervalSeconds, std::function<void()> tick);
    // Runs the earliest timer that is due, if any; true if one ran.
    bool runDue();
    // When the next timer is due; absent when no timer is live.
    std::optional<Clock::time_point> nextDue();

    struct State;

private:
    std::vector<std::shared_ptr<State>> timers_;
};

} // namespace platform
