// The accessibility bus's launcher on the session bus (org.a11y.Bus): it names the
// accessibility bus and holds the desktop's accessibility switch. Any program of the session
// may own the name first, name a bus of its own and answer there for any browser (its pid
// included), so the owner is believed only when it runs the launcher the system installed.
#pragma once

#include "Connection.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform::atspi {

class BusLauncher {
public:
    using Clock = std::chrono::steady_clock;

    // The session bus's launcher, started as its bus starts it when nobody owns the name yet;
    // absent when there is no session bus, or the owner is not the installed launcher. Each
    // call waits at most callTimeout, and none past the deadline.
    static std::optional<BusLauncher> find(std::chrono::milliseconds callTimeout,
                                           Clock::time_point deadline);

    // The address of the accessibility bus, when it is one local socket.
    std::optional<std::string> busAddress();
    // Whether the desktop's accessibility is switched on (org.a11y.Status IsEnabled).
    std::optional<bool> enabled();
    // The launcher's process, checked as the installed launcher.
    [[nodiscard]] std::uint32_t process() const { return pid_; }

private:
    BusLauncher(std::unique_ptr<Connection> session, std::string owner, std::uint32_t pid,
                std::chrono::milliseconds callTimeout, Clock::time_point deadline);

    std::unique_ptr<Connection> session_;
    std::string owner_; // the unique name that was checked: asked, never the well-known name
    std::uint32_t pid_;
    std::chrono::milliseconds callTimeout_;
    Clock::time_point deadline_;
};

} // namespace platform::atspi
