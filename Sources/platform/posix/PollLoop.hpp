// The main loop of every desktop that waits itself (all but macOS): one poll() over the wake
// pipe of posted work and the descriptors the desktop adds, with the timer queue's next due
// time as the timeout. Nothing due and nothing readable means no wake-up at all.
#pragma once

#include "Platform.hpp"
#include "PostedWork.hpp"
#include "common/TimerQueue.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

class PollLoop final : public MainLoop {
public:
    // A descriptor to wait on, and the work that runs on every turn of the loop before it
    // waits (reading what arrived, and what a library queued without the descriptor showing
    // it); the work returns true when it did something, so the loop turns again first. Not
    // from inside a pump. due, when given, tells before each wait how soon the pump must run
    // even if nothing arrives (a library's own timeouts); none for no such time.
    using Due = std::function<std::optional<std::chrono::milliseconds>()>;
    void addSource(int fd, std::function<bool()> pump, Due due = {});
    // The descriptor is no longer waited on (its peer went); its pump still runs each turn and
    // must do nothing. Safe from inside a pump.
    void forgetDescriptor(int fd);
    // Whether the loop waits on the descriptor (at first it does): one that stays readable while
    // its pump wants none of it would end every wait at once. Safe from inside a pump.
    void waitOn(int fd, bool wait);

    std::unique_ptr<Timer> scheduleRepeatingTimer(double intervalSeconds,
                                                  std::function<void()> tick) override;
    void postToMainThread(std::function<void()> work) override;
    void run() override;
    // Serves the desktop's descriptors alone (no timers, no posted work) until wakeFd can be
    // read, then true, or until the deadline, then false: while the main thread waits for
    // other work, what the desktop sends is read rather than left to pile up.
    bool serveSourcesUntil(int wakeFd, std::chrono::steady_clock::time_point deadline);
    double now() override;
    double bootTime() override;

private:
    struct Source {
        int fd;
        std::function<bool()> pump;
        Due due;
        bool waited = true;

        // What poll() is given: it skips negative descriptors.
        [[nodiscard]] int polled() const { return waited ? fd : -1; }
    };

    // The wait until the first of the sources' due times, or wait when that is sooner (-1: no
    // end), in poll()'s milliseconds.
    [[nodiscard]] int soonestDue(int wait) const;

    TimerQueue timers_;
    PostedWork posted_;
    std::vector<Source> sources_;
};

} // namespace platform
