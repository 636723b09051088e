// The session's lock on Windows, apart from the system's calls (WinPresence makes them): at
// log-on the session's notifications may not be had yet (Remote Desktop Services not started),
// and the first state may be unknown (WTS_SESSIONSTATE_UNKNOWN, seen on Windows 10). Neither
// ends the watch: registering is tried again for about half a minute, and an unknown first
// state is not said, so the first notification says the state instead.
#pragma once

#include "Platform.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace platform::windows {

class LockWatch {
public:
    struct Calls {
        // Registers for the session's lock and unlock notifications; false when it failed.
        std::function<bool()> registerForChanges;
        // The session's state now; absent when the system does not tell it.
        std::function<std::optional<bool>()> readState;
    };

    // Tried at the start and then this often, as long as it takes, up to maxAttempts in all.
    static constexpr double retrySeconds = 2.0;
    static constexpr int maxAttempts = 16; // about 30 s

    LockWatch(MainLoop& loop, Calls calls, Presence::LockHandler handler);

    void start();
    // A lock or unlock notification.
    void changed(bool locked);
    [[nodiscard]] bool registered() const { return registered_; }

private:
    void attempt();

    MainLoop& loop_;
    Calls calls_;
    Presence::LockHandler handler_;
    std::unique_ptr<Timer> retry_;
    int attempts_ = 0;
    bool registered_ = false;
    bool said_ = false;
};

} // namespace platform::windows
