// Idleness on GNOME, from Mutter's idle monitor on the session bus (org.gnome.Mutter.IdleMonitor,
// which GNOME Shell's own connection serves): one idle watch at the threshold, which fires each
// time the user has been idle that long, and while idle one user-active watch, which fires once
// at the next input. Every call goes to the Shell's unique name, checked by the reporting source.
#pragma once

#include "Platform.hpp"
#include "SessionBus.hpp"

#include <cstdint>
#include <string>

namespace platform::gnome {

class MutterIdleMonitor {
public:
    MutterIdleMonitor(dbus::SessionBus& bus, MainLoop& loop, double thresholdSeconds,
                      Presence::IdleHandler handler);
    // Adds the watches at the Shell; again after the Shell restarted (the watches went with it).
    void start(const std::string& shell);

private:
    void fired(std::uint32_t id);
    void watchForInput();
    void tell(bool idle, double since);

    dbus::SessionBus& bus_;
    MainLoop& loop_;
    double threshold_;
    Presence::IdleHandler handler_;
    std::string shell_;
    std::uint32_t idleWatch_ = 0;
    std::uint32_t activeWatch_ = 0;
    std::optional<bool> idle_;
    bool watching_ = false; // the signal rule is in place
};

} // namespace platform::gnome
