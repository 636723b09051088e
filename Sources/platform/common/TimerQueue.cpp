#include "TimerQueue.hpp"

#include <algorithm>

namespace platform {

struct TimerQueue::State {
    Clock::duration interval;
    Clock::time_point due;
    std::function<void()> tick;
    bool valid = true;
};

namespace {

TimerQueue::Clock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<TimerQueue::Clock::duration>(
        std::chrono::duration<double>(seconds));
}

class QueuedTimer final : public Timer {
public:
    explicit QueuedTimer(std::shared_ptr<TimerQueue::State> state) : state_(std::move(state)) {}
    ~QueuedTimer() override { state_->valid = false; }
    void invalidate() override { state_->valid = false; }

private:
    std::shared_ptr<TimerQueue::State> state_;
};

} // namespace

std::unique_ptr<Timer> TimerQueue::schedule(double intervalSeconds, std::function<void()> tick) {
    const auto interval = toDuration(intervalSeconds);
    auto state = std::make_shared<State>(State{interval, now_() + interval, std::move(tick), true});
    timers_.push_back(state);
    return std::make_unique<QueuedTimer>(state);
}

bool TimerQueue::runDue() {
    std::erase_if(timers_, [](const auto& timer) { return !timer->valid; });
    const auto now = now_();
    std::shared_ptr<State> next;
    for (const auto& timer : timers_) {
        if (timer->due <= now && (!next || timer->due < next->due)) {
            next = timer;
        }
    }
    if (!next) {
        return false;
    }
    next->due += next->interval;
    if (next->due <= now) {
        next->due = now + next->interval; // after a stall, no burst of catch-up ticks
    }
    const auto tick = next->tick; // alive even if the tick destroys its own timer
    tick();
    return true;
}

std::optional<TimerQueue::Clock::time_point> TimerQueue::nextDue() {
    std::optional<Clock::time_point> due;
    for (const auto& timer : timers_) {
        if (timer->valid && (!due || timer->due < *due)) {
            due = timer->due;
        }
    }
    return due;
}

std::optional<std::chrono::milliseconds> TimerQueue::waitUntilNextDue() {
    const auto due = nextDue();
    if (!due) {
        return std::nullopt;
    }
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::ceil<std::chrono::milliseconds>(*due - now_()));
}

std::size_t TimerQueue::countLive(double intervalSeconds) const {
    const auto interval = toDuration(intervalSeconds);
    return static_cast<std::size_t>(std::ranges::count_if(
        timers_, [&](const auto& timer) { return timer->valid && timer->interval == interval; }));
}

} // namespace platform
