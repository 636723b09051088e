// Idleness on GNOME, from Mutter's idle monitor on the session bus (org.gnome.Mutter.IdleMonitor,
// which GNOME Shell's own connection serves): one idle watch at the threshold, which fires each
// time the user has been idle that long, and while idle one user-active watch, which fires once
// at the next input. Every call goes to the Shell's unique name, checked to be the installed
// gnome-shell's.
#pragma once

#include "Platform.hpp"
#include "SessionBus.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class PollLoop;
}

namespace platform::dbus {

class MutterIdleMonitor {
public:
    // For a desktop that reaches GNOME Shell by no other way (the probe's extension missing): a
    // session bus connection of its own, used only when the idle monitor's owner is gnome-shell
    // itself. Null otherwise. The result owns the connection and the monitor.
    static std::shared_ptr<void> onOwnBus(PollLoop& loop, double thresholdSeconds,
                                          Presence::IdleHandler handler);

    MutterIdleMonitor(SessionBus& bus, MainLoop& loop, double thresholdSeconds,
                      Presence::IdleHandler handler);
    // Adds the watches at the Shell; again after the Shell restarted (the watches went with it).
    // False when the bus takes no subscription to the watches' signals: then nothing is asked,
    // and idleness cannot be told this way.
    bool start(const std::string& shell);

private:
    void fired(std::uint32_t id);
    void watchForInput();
    void tell(bool idle, double since);

    SessionBus& bus_;
    MainLoop& loop_;
    double threshold_;
    Presence::IdleHandler handler_;
    std::string shell_;
    std::uint32_t idleWatch_ = 0;
    std::uint32_t activeWatch_ = 0;
    std::optional<bool> idle_;
    bool watching_ = false; // the signal rule is in place
};

} // namespace platform::dbus
