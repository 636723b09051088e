#include "HeadlessDesktop.hpp"

#include <algorithm>

namespace platform {

using Clock = std::chrono::steady_clock;

struct HeadlessDesktop::TimerState {
    Clock::duration interval;
    Clock::time_point due;
    std::function<void()> tick;
    bool valid = true;
};

namespace {

struct HeadlessTimer final : Timer {
    explicit HeadlessTimer(std::shared_ptr<HeadlessDesktop::TimerState> state)
        : state(std::move(state)) {}
    ~HeadlessTimer() override { state->valid = false; }
    void invalidate() override { state->valid = false; }
    std::shared_ptr<HeadlessDesktop::TimerState> state;
};

} // namespace

// Timers are created and fired on the main thread only, so they need no lock of their own.
std::unique_ptr<Timer> HeadlessDesktop::scheduleRepeatingTimer(double intervalSeconds,
                                                               std::function<void()> tick) {
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(intervalSeconds));
    auto state = std::make_shared<TimerState>(
        TimerState{interval, Clock::now() + interval, std::move(tick)});
    timers_.push_back(state);
    return std::make_unique<HeadlessTimer>(state);
}

void HeadlessDesktop::postToMainThread(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void HeadlessDesktop::run() {
    while (true) {
        std::erase_if(timers_, [](const auto& timer) { return !timer->valid; });
        std::shared_ptr<TimerState> next;
        for (const auto& timer : timers_) {
            if (!next || timer->due < next->due) {
                next = timer;
            }
        }
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [&] { return !posted_.empty(); };
            if (next) {
                wake_.wait_until(lock, next->due, ready);
            } else {
                wake_.wait(lock, ready); // idle: no wake-ups at all
            }
            if (!posted_.empty()) {
                work = std::move(posted_.front());
                posted_.pop_front();
            }
        }
        if (work) {
            work();
        } else if (next && Clock::now() >= next->due) {
            next->due += next->interval;
            next->tick();
        }
    }
}

double HeadlessDesktop::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count();
}

} // namespace platform
