#include "IdleClock.hpp"

#include <algorithm>

namespace platform {
namespace {

// A timer that fires a hair early (the loop rounds to milliseconds) would otherwise find the
// threshold just missed and arm itself again for a microsecond.
constexpr double earlyTolerance = 0.002;
// While idle: how often the last input's age is looked at, for input the return event missed.
constexpr double returnCheckSeconds = 1.0;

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
    if (idle_) {
        becameIdle(age);
        return;
    }
    tell(false, loop_.now());
    armFor(threshold_ - age);
}

void IdleClock::inputCame() {
    if (idle_) {
        returned(loop_.now());
    }
    // While active the timer finds the new input itself.
}

void IdleClock::returned(double at) {
    idle_ = false;
    tell(false, at);
    armFor(threshold_ - std::max(0.0, secondsSinceInput_()));
}

void IdleClock::check() {
    timer_.reset();
    const double age = std::max(0.0, secondsSinceInput_());
    if (age + earlyTolerance < threshold_) {
        armFor(threshold_ - age); // input came meanwhile: wait for the rest from it
        return;
    }
    becameIdle(age);
}

void IdleClock::becameIdle(double age) {
    idle_ = true;
    idleSince_ = loop_.now() - age;
    tell(true, idleSince_);
    timer_ = loop_.scheduleRepeatingTimer(returnCheckSeconds, [this] { checkForReturn(); });
}

// Any input since idleness began is a return, however late this runs: the age is compared
// with the time idleness has lasted, not with the check's period.
void IdleClock::checkForReturn() {
    const double age = std::max(0.0, secondsSinceInput_());
    const double lastInput = loop_.now() - age;
    if (lastInput > idleSince_ + earlyTolerance) {
        returned(lastInput);
    }
}

void IdleClock::armFor(double seconds) {
    timer_ = loop_.scheduleRepeatingTimer(std::max(seconds, earlyTolerance), [this] { check(); });
}

} // namespace platform
