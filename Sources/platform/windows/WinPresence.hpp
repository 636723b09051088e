// Idleness and the session's lock on Windows, on a message-only window of the probe's own.
// Idleness: GetLastInputInfo and one timer for the threshold (common/IdleClock, which while
// idle also looks at the last input once a second: a return by keyboard, or by input this
// window does not receive); while idle, raw input from the mouse (registered only then, so
// that an active user costs no message) tells a return at once. The lock: WTS session
// notifications (LockWatch), and the state at the start where the system reports it the
// documented way round (Windows 8 and later).
#pragma once

#include "LockWatch.hpp"
#include "Platform.hpp"
#include "common/IdleClock.hpp"

#include <memory>
#include <optional>
#include <windows.h>

namespace platform::windows {

// Seconds since the last input the system saw, from GetLastInputInfo's tick count (which wraps
// after 49.7 days: the difference is taken in 32 bits). A stamp ahead of the clock (SendInput
// lets a program set any time on its input) is input just now, not 49 days ago: a difference of
// more than 24.8 days is read as such a stamp.
double secondsSinceLastInput(DWORD nowTicks, DWORD lastInputTicks);

// The last input's time, kept from one look at GetLastInputInfo to the next: a stamp is dated
// (secondsSinceLastInput) when it is first seen, and while it stays the same its age grows with
// the clock, so a long idleness outlasts the tick count's wrap, and a stamp that cannot be read
// for a moment changes nothing.
class LastInput {
public:
    // stamp: GetLastInputInfo's, absent when it cannot be read; ticks: GetTickCount's now.
    // Before any stamp was read, the age is 0: idleness is never claimed early.
    double age(double now, std::optional<DWORD> stamp, DWORD ticks);

private:
    std::optional<DWORD> stamp_;
    double at_ = 0.0; // when the stamp's input came, on the caller's clock
};

class WinPresence {
public:
    // Null when the window cannot be made.
    static std::unique_ptr<WinPresence> create(MainLoop& loop);
    ~WinPresence();
    WinPresence(const WinPresence&) = delete;
    WinPresence& operator=(const WinPresence&) = delete;

    bool watchIdle(double thresholdSeconds, Presence::IdleHandler handler);
    // Always watched: a state the system cannot tell yet is said once it can, or by the first
    // change; the handler hears "cannot tell" only when the notifications cannot be had at all.
    bool watchLock(Presence::LockHandler handler);

    // The window's messages.
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    struct Token {};
    WinPresence(Token, MainLoop& loop);

private:
    void listenForInput(bool listen);
    double lastInputAge();

    MainLoop& loop_;
    HWND window_ = nullptr;
    std::unique_ptr<IdleClock> idleClock_;
    LastInput lastInput_;
    std::optional<double> rawInputSeen_{}; // the last raw input, on the loop's clock
    std::unique_ptr<LockWatch> lockWatch_;
    bool listening_ = false;
};

// The lock from WTSINFOEX_LEVEL1's SessionFlags: absent when unknown, and before Windows 8,
// where Windows 7 and Windows Server 2008 R2 report the two flags the other way round
// (Microsoft documents the defect on WTSINFOEX_LEVEL1).
std::optional<bool> lockedFromSessionFlags(LONG flags, bool windows8OrLater);

} // namespace platform::windows
