// Idleness on Wayland compositors, from the compositor itself: ext-idle-notify-v1 where it is
// offered (wlroots 0.17 and later, KWin 6), else KDE's older org_kde_kwin_idle (wlroots before
// 0.18, KWin 5). One notification with the threshold as its timeout; the compositor wakes the
// probe only when it goes idle and when input comes back. Shared by the Wayland sources that
// have no connection of their own for it (sway's IPC, KWin's bus) and the foreign-toplevel one.
#pragma once

#include "Platform.hpp"

#include <memory>

namespace platform {
class PollLoop;
}

namespace platform::wayland {

class IdleNotification {
public:
    // Connects to the display WAYLAND_DISPLAY names, on a connection of its own; null when there
    // is none, the compositor offers neither protocol or no seat, or does not answer within a
    // second. The protocols count the timeout from the notification's creation: the state at
    // the start is active.
    static std::unique_ptr<IdleNotification> watch(PollLoop& loop, double thresholdSeconds,
                                                   Presence::IdleHandler handler);
    ~IdleNotification();
    IdleNotification(const IdleNotification&) = delete;
    IdleNotification& operator=(const IdleNotification&) = delete;

    struct Connection;
    // From the protocol's listeners.
    void changed(bool idle);

    struct Token {};
    IdleNotification(Token, std::unique_ptr<Connection> connection, PollLoop& loop,
                     double thresholdSeconds, Presence::IdleHandler handler);

private:
    bool pump();

    std::unique_ptr<Connection> connection_;
    PollLoop& loop_;
    double threshold_;
    Presence::IdleHandler handler_;
    bool idle_ = false;
    bool lost_ = false;
};

} // namespace platform::wayland
