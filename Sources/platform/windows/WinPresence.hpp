// Idleness and the session's lock on Windows, on a message-only window of the probe's own:
// GetLastInputInfo and one timer for the threshold (common/IdleClock); while idle, raw input
// from the mouse and the keyboard (registered only then, so that an active user costs no
// message) tells the return; WTS session notifications tell lock and unlock.
#pragma once

#include "Platform.hpp"
#include "common/IdleClock.hpp"

#include <memory>
#include <windows.h>

namespace platform::windows {

class WinPresence {
public:
    // Null when the window cannot be made.
    static std::unique_ptr<WinPresence> create();
    ~WinPresence();
    WinPresence(const WinPresence&) = delete;
    WinPresence& operator=(const WinPresence&) = delete;

    bool watchIdle(MainLoop& loop, double thresholdSeconds, Presence::IdleHandler handler);
    // False when the session's state cannot be read (before Windows 8, under Wine).
    bool watchLock(Presence::LockHandler handler);

    // The window's messages.
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    struct Token {};
    WinPresence(Token, HWND window);

private:
    void listenForInput(bool listen);

    HWND window_;
    std::unique_ptr<IdleClock> idleClock_;
    Presence::LockHandler lockHandler_;
    bool sessionNotifications_ = false;
    bool listening_ = false;
};

// Seconds since the last input the system saw, from GetLastInputInfo's tick count (which wraps
// after 49.7 days: the difference is taken in 32 bits).
double secondsSinceLastInput(DWORD nowTicks, DWORD lastInputTicks);

} // namespace platform::windows
