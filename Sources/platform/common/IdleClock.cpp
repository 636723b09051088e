#include "IdleClock.hpp"

#include <algorithm>

namespace platform {
namespace {

// A timer that fires a hair early (the loop rounds to milliseconds) would otherwise find the
// threshold just missed and arm itself again for a microsecond.
constexpr double earlyTolerance = 0.002;

} // namespace

IdleClock::IdleClock(MainLoop& loop, double thresholdSeconds,
                     std::function<double()> secondsSinceInput, Presence::IdleHandler handler,
                     std::function<void(bool listen)> listenForReturn)
    : loop_(loop), threshold_(thresholdSeconds), secondsSinceInput_(std::move(secondsSinceInput)),
      handler_(std::move(handler)), listenForReturn_(std::move(listenForReturn)) {}

void IdleClock::tell(bool idle, double since) {
    if (listenForReturn_) {
        listenForReturn_(idle);
    }
    handler_(idle, since);
}

void IdleClock::start() {
    const double age = std::max(0.0, secondsSinceInput_());
    idle_ = age + earlyTolerance >= threshold_;
    tell(idle_, loop_.now() - (idle_ ? age : 0.0));
    if (!idle_) {
        armFor(threshold_ - age);
    }
}

void IdleClock::inputCame() {
    if (!idle_) {
        return; // the timer armed while active finds the new input itself
    }
    idle_ = false;
    tell(false, loop_.now());
    armFor(threshold_ - std::max(0.0, secondsSinceInput_()));
}

void IdleClock::check() {
    timer_.reset();
    const double age = std::max(0.0, secondsSinceInput_());
    if (age + earlyTolerance < threshold_) {
        armFor(threshold_ - age); // input came meanwhile: wait for the rest from it
        return;
    }
    idle_ = true;
    tell(true, loop_.now() - age);
}

void IdleClock::armFor(double seconds) {
    timer_ = loop_.scheduleRepeatingTimer(std::max(seconds, earlyTolerance), [this] { check(); });
}

} // namespace platform
