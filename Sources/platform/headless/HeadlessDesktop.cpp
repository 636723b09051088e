#include "HeadlessDesktop.hpp"

#include "ProbeCore/Timestamp.hpp"

namespace platform {

std::unique_ptr<Timer> HeadlessDesktop::scheduleRepeatingTimer(double intervalSeconds,
                                                               std::function<void()> tick) {
    return timers_.schedule(intervalSeconds, std::move(tick));
}

void HeadlessDesktop::postToMainThread(std::function<void()> work) {
    posted_.post(std::move(work));
}

void HeadlessDesktop::run() {
    while (true) {
        if (timers_.runDue() || posted_.runOne()) {
            continue;
        }
        posted_.wait(timers_.nextDue());
    }
}

double HeadlessDesktop::now() {
    return probe::wallClockSeconds();
}

} // namespace platform
