#include "HeadlessDesktop.hpp"

#include "ProbeCore/Timestamp.hpp"

namespace platform {

std::unique_ptr<Timer> HeadlessDesktop::scheduleRepeatingTimer(double intervalSeconds,
                                                               std::function<void()> tick) {
    return timers_.schedule(intervalSeconds, std::move(tick));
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
        if (timers_.runDue()) {
            continue;
        }
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [&] { return !posted_.empty(); };
            if (const auto due = timers_.nextDue()) {
                wake_.wait_until(lock, *due, ready);
            } else {
                wake_.wait(lock, ready); // idle: no wake-ups at all
            }
            if (posted_.empty()) {
                continue;
            }
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        work();
    }
}

double HeadlessDesktop::now() {
    return probe::wallClockSeconds();
}

} // namespace platform
