#include "WinLoop.hpp"

#include "ProbeCore/Timestamp.hpp"

#include <algorithm>
#include <chrono>
#include <windows.h>

namespace platform {
namespace {

// Dispatches every message waiting in the thread's queue; true if there was one. Sent
// messages and the hooks' callbacks are delivered inside PeekMessage itself.
bool dispatchMessages() {
    bool any = false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        any = true;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return any;
}

} // namespace

WinLoop::WinLoop() : workWaiting_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

std::unique_ptr<Timer> WinLoop::scheduleRepeatingTimer(double intervalSeconds,
                                                       std::function<void()> tick) {
    return timers_.schedule(intervalSeconds, std::move(tick));
}

void WinLoop::postToMainThread(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(work));
    }
    SetEvent(workWaiting_.get());
}

bool WinLoop::runOnePosted() {
    std::function<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) {
            return false;
        }
        work = std::move(posted_.front());
        posted_.pop_front();
    }
    work();
    return true;
}

void WinLoop::run() {
    while (true) {
        bool busy = dispatchMessages();
        busy = timers_.runDue() || busy;
        busy = runOnePosted() || busy;
        if (busy) {
            continue;
        }
        DWORD timeout = INFINITE; // idle: no wake-ups at all
        if (const auto due = timers_.nextDue()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *due - std::chrono::steady_clock::now());
            timeout = static_cast<DWORD>(std::max<std::int64_t>(0, left.count()));
        }
        // MWMO_INPUTAVAILABLE: messages that arrived before the wait, and were seen but not
        // removed, wake it too.
        HANDLE waited = workWaiting_.get();
        (void)MsgWaitForMultipleObjectsEx(1, &waited, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

double WinLoop::now() {
    return probe::wallClockSeconds();
}

} // namespace platform
