// Idleness on Wayland compositors, from the compositor itself: ext-idle-notify-v1 where it is
// offered (wlroots 0.17 and later, KWin 6), else KDE's older org_kde_kwin_idle (wlroots before
// 0.18, KWin 5). One notification with the threshold as its timeout; the compositor wakes the
// probe only when it goes idle and when input comes back. Shared by the Wayland sources that
// have no connection of their own for it (sway's IPC, KWin's bus) and the foreign-toplevel one.
#pragma once

#include "Platform.hpp"

#include <chrono>
#include <memory>

namespace platform {
class PollLoop;
}

namespace platform::wayland {

class IdleNotification {
public:
    // How long the compositor may take to answer the first requests: KWin, busy loading the
    // probe's focus script, has taken more than a second.
    static constexpr std::chrono::milliseconds defaultAnswerBound{10'000};

    // Connects to the display WAYLAND_DISPLAY names, on a connection of its own, and asks for
    // one notification with the threshold as its timeout, without waiting for the answer. The
    // handler then tells active once the compositor has taken the request, or absent when it
    // offers neither protocol or no seat, refuses, goes or does not answer within answerBound.
    // Null when there is no display to connect to.
    static std::unique_ptr<IdleNotification>
    watch(PollLoop& loop, double thresholdSeconds, Presence::IdleHandler handler,
          std::chrono::milliseconds answerBound = defaultAnswerBound);
    ~IdleNotification();
    IdleNotification(const IdleNotification&) = delete;
    IdleNotification& operator=(const IdleNotification&) = delete;

    struct Connection;
    // From the protocol's listeners.
    void changed(bool idle);
    void answered();

    struct Token {};
    IdleNotification(Token, std::unique_ptr<Connection> connection, PollLoop& loop,
                     double thresholdSeconds, Presence::IdleHandler handler);

private:
    enum class Stage {
        asking,     // for the globals
        confirming, // that the notification was taken
        watching,
        refused, // neither protocol or no seat: told at the end of this turn
        over,
    };

    bool pump();

    std::unique_ptr<Connection> connection_;
    PollLoop& loop_;
    double threshold_;
    Presence::IdleHandler handler_;
    Stage stage_ = Stage::asking;
    std::chrono::steady_clock::time_point deadline_;
    bool idle_ = false;
    // The loop keeps the pump after this watch has gone; it asks this first.
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

} // namespace platform::wayland
