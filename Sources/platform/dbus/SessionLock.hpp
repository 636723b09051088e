// Whether the session is locked, from the session's own services: logind's LockedHint, which
// GNOME's and KDE's lockers set, on the system bus; where logind knows no session of the probe,
// the screensaver interface of the desktop's locker on the session bus (ActiveChanged). Nothing
// is waited for: every call's answer comes through the loop.
#pragma once

#include "Platform.hpp"
#include "SessionBus.hpp"

#include <memory>
#include <string>

namespace platform {
class PollLoop;
}

namespace platform::dbus {

class SessionLock {
public:
    // Null when neither bus can be opened; otherwise the handler hears the state once known,
    // every change, or once that neither service answers. A service whose changes cannot be
    // followed is said once on errors and passed over.
    static std::unique_ptr<SessionLock> watch(PollLoop& loop, Presence::LockHandler handler,
                                              StandardStreams& errors);
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    struct Token {};
    SessionLock(Token, Presence::LockHandler handler, StandardStreams& errors);

private:
    void askLogind();
    void askSession(const std::string& owner, bool byId);
    void logindSession(const std::string& owner, const std::string& path);
    void askScreensaver(std::size_t index);
    void screensaverOwner(std::size_t index, const std::string& owner);
    void tell(std::optional<bool> locked);
    void refused(const char* service);
    void cannotTell();

    Presence::LockHandler handler_;
    StandardStreams& errors_;
    std::unique_ptr<SessionBus> system_;
    std::unique_ptr<SessionBus> session_;
    std::optional<bool> locked_;
    bool given_up_ = false;
    bool refusalSaid_ = false;
};

} // namespace platform::dbus
