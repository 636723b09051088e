// The main loop on Windows: one MsgWaitForMultipleObjectsEx over the thread's message queue
// (which delivers the WinEvent hooks' callbacks) and the event of posted work, with the timer
// queue's next due time as the timeout. Nothing due and nothing arriving means no wake-up.
#pragma once

#include "Platform.hpp"
#include "WinHandle.hpp"
#include "common/TimerQueue.hpp"
#include "common/WorkQueue.hpp"

#include <functional>

namespace platform {

class WinLoop final : public MainLoop {
public:
    WinLoop();
    WinLoop(const WinLoop&) = delete;
    WinLoop& operator=(const WinLoop&) = delete;

    std::unique_ptr<Timer> scheduleRepeatingTimer(double intervalSeconds,
                                                  std::function<void()> tick) override;
    void postToMainThread(std::function<void()> work) override;
    void run() override;
    double now() override;

private:
    TimerQueue timers_;
    WorkQueue posted_;
    windows::Handle workWaiting_; // an auto-reset event, set by every post
};

} // namespace platform
