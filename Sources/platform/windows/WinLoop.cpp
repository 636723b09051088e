#include "WinLoop.hpp"

#include "ProbeCore/Timestamp.hpp"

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
    posted_.push(std::move(work));
    SetEvent(workWaiting_.get());
}

void WinLoop::run() {
    while (true) {
        bool busy = dispatchMessages();
        busy = timers_.runDue() || busy;
        busy = posted_.runOne() || busy;
        if (busy) {
            continue;
        }
        DWORD timeout = INFINITE; // idle: no wake-ups at all
        if (const auto wait = timers_.waitUntilNextDue()) {
            timeout = static_cast<DWORD>(wait->count());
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
