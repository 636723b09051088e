// Idleness for desktops that can tell how long ago the last input came (Windows, macOS) and
// send an event when input comes again: one timer runs while the user is active, due when the
// threshold would be reached. While idle the return event ends it, and a check once a second
// finds the input the event missed (keys withheld from every listener by secure input, input
// to an elevated window, a listener that could not be made, a timer that fired late).
#pragma once

#include "Platform.hpp"

#include <functional>
#include <memory>

namespace platform {

class IdleClock {
public:
    // secondsSinceInput: how long ago the last input came, read from the desktop.
    // listenForReturn, when given, is told before each change whether the desktop's return
    // event is wanted now (while idle) or not (while active, when the timer finds input).
    IdleClock(MainLoop& loop, double thresholdSeconds, std::function<double()> secondsSinceInput,
              Presence::IdleHandler handler,
              std::function<void(bool listen)> listenForReturn = nullptr);

    // Tells the state at the start and arms the timer.
    void start();
    // The desktop's return event: input came (only needed while idle; harmless otherwise).
    void inputCame();

private:
    void check();
    void becameIdle(double age);
    void checkForReturn();
    void returned(double at);
    void armFor(double seconds);
    void tell(bool idle, double since);

    MainLoop& loop_;
    double threshold_;
    std::function<double()> secondsSinceInput_;
    Presence::IdleHandler handler_;
    std::function<void(bool listen)> listenForReturn_;
    std::unique_ptr<Timer> timer_;
    bool idle_ = false;
    double idleSince_ = 0; // the last input before idleness began, in the loop's time
};

} // namespace platform
