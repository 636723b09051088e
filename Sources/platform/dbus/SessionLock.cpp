#include "SessionLock.hpp"

#include "Log.hpp"
#include "ProcessProgram.hpp"
#include "posix/PollLoop.hpp"

#include <array>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace platform::dbus {
namespace {

constexpr const char* busName = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";
constexpr const char* logind = "org.freedesktop.login1";
constexpr const char* sessionInterface = "org.freedesktop.login1.Session";

// The lockers' screensaver interfaces, and the programs that may own them, as the system
// installed them: any client can take a name on the session bus, and only the desktop speaks
// for the desktop.
struct Screensaver {
    const char* name;
    const char* path;
    std::array<std::string_view, 6> programs;
};
constexpr std::array screensavers{
    Screensaver{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", {"gnome-shell"}},
    Screensaver{"org.freedesktop.ScreenSaver",
                "/org/freedesktop/ScreenSaver",
                {"ksmserver", "kwin_wayland", "kwin_x11", "xfce4-screensaver", "mate-screensaver",
                 "cinnamon-screensaver"}},
};

bool allowed(const Screensaver& screensaver, std::string_view program) {
    for (const std::string_view known : screensaver.programs) {
        if (!known.empty() && known == program) {
            return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<SessionLock> SessionLock::watch(PollLoop& loop, Presence::LockHandler handler,
                                                StandardStreams& errors) {
    auto lock = std::make_unique<SessionLock>(Token{}, std::move(handler), errors);
    // Both buses now: the loop takes no new descriptor from inside a pump.
    lock->system_ = SessionBus::open(SessionBus::Which::system);
    lock->session_ = SessionBus::open(SessionBus::Which::session);
    if (!lock->system_ && !lock->session_) {
        return nullptr;
    }
    for (SessionBus* bus : {lock->system_.get(), lock->session_.get()}) {
        if (bus != nullptr) {
            bus->serveIn(loop);
        }
    }
    if (lock->system_) {
        lock->askLogind();
    } else {
        lock->askScreensaver(0);
    }
    return lock;
}

SessionLock::SessionLock(Token, Presence::LockHandler handler, StandardStreams& errors)
    : handler_(std::move(handler)), errors_(errors) {}

// logind's owner, then the probe's session (by its process, else by XDG_SESSION_ID), then its
// LockedHint and the changes of it; any step that finds nothing turns to the screensaver.
void SessionLock::askLogind() {
    const bool sent = system_->callAsync(
        busName, busPath, busName, "GetNameOwner", {std::string(logind)}, [this](Message* reply) {
            if (const auto owner = reply != nullptr ? reply->readString() : std::nullopt) {
                askSession(*owner, false);
            } else {
                askScreensaver(0);
            }
        });
    if (!sent) {
        askScreensaver(0);
    }
}

// byId: by XDG_SESSION_ID, after logind knew no session of the probe's process.
void SessionLock::askSession(const std::string& owner, bool byId) {
    const char* id = std::getenv("XDG_SESSION_ID");
    if (byId && (id == nullptr || *id == '\0')) {
        askScreensaver(0);
        return;
    }
    const auto pid = static_cast<std::uint32_t>(::getpid());
    SessionBus::Argument argument = pid;
    if (byId) {
        argument = std::string(id);
    }
    const bool sent = system_->callAsync(
        owner.c_str(), "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
        byId ? "GetSession" : "GetSessionByPID", {argument}, [this, owner, byId](Message* reply) {
            if (const auto path = reply != nullptr ? reply->readObjectPath() : std::nullopt) {
                logindSession(owner, *path);
            } else if (!byId) {
                askSession(owner, true);
            } else {
                askScreensaver(0);
            }
        });
    if (!sent) {
        askScreensaver(0);
    }
}

void SessionLock::logindSession(const std::string& owner, const std::string& path) {
    const std::string rule = "type='signal',sender='" + owner + "',path='" + path +
                             "',interface='org.freedesktop.DBus.Properties',"
                             "member='PropertiesChanged',arg0='" +
                             sessionInterface + "'";
    const bool watched = system_->watch(rule, [this](Message& signal) {
        (void)signal.readString(); // the interface, which the rule has checked
        if (const auto changed = signal.readChangedBool("LockedHint"); changed && *changed) {
            tell(**changed);
        }
    });
    if (!watched) {
        refused(logind);
        askScreensaver(0);
        return;
    }
    system_->callAsync(
        owner.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
        {std::string(sessionInterface), std::string("LockedHint")}, [this](Message* reply) {
            const auto value = reply != nullptr ? reply->readVariantBool() : std::nullopt;
            if (!value) {
                askScreensaver(0); // a logind too old to know the hint
            } else if (!locked_) {
                tell(*value); // a change that came first is newer
            }
        });
}

void SessionLock::askScreensaver(std::size_t index) {
    if (index >= screensavers.size()) {
        cannotTell();
        return;
    }
    if (!session_) {
        cannotTell();
        return;
    }
    const bool sent = session_->callAsync(
        busName, busPath, busName, "GetNameOwner", {std::string(screensavers[index].name)},
        [this, index](Message* reply) {
            const auto owner = reply != nullptr ? reply->readString() : std::nullopt;
            if (!owner) {
                askScreensaver(index + 1);
                return;
            }
            session_->callAsync(busName, busPath, busName, "GetConnectionUnixProcessID", {*owner},
                                [this, index, owner = *owner](Message* process) {
                                    const auto pid =
                                        process != nullptr ? process->readUint32() : std::nullopt;
                                    const auto program =
                                        pid ? freedesktop::installedProgramOf(*pid) : std::nullopt;
                                    if (program && allowed(screensavers[index], *program)) {
                                        screensaverOwner(index, owner);
                                    } else {
                                        askScreensaver(index + 1);
                                    }
                                });
        });
    if (!sent) {
        askScreensaver(index + 1);
    }
}

void SessionLock::screensaverOwner(std::size_t index, const std::string& owner) {
    const Screensaver& screensaver = screensavers[index];
    const std::string rule = "type='signal',sender='" + owner + "',path='" + screensaver.path +
                             "',interface='" + screensaver.name + "',member='ActiveChanged'";
    const bool watched = session_->watch(rule, [this](Message& signal) {
        if (const auto active = signal.readBool()) {
            tell(*active);
        }
    });
    if (!watched) {
        refused(screensaver.name);
        askScreensaver(index + 1);
        return;
    }
    session_->callAsync(owner.c_str(), screensaver.path, screensaver.name, "GetActive", {},
                        [this, index](Message* reply) {
                            const auto value = reply != nullptr ? reply->readBool() : std::nullopt;
                            if (!value) {
                                askScreensaver(index + 1);
                            } else if (!locked_) {
                                tell(*value);
                            }
                        });
}

void SessionLock::tell(std::optional<bool> locked) {
    if (given_up_) {
        return;
    }
    locked_ = locked;
    handler_(locked);
}

// A service whose changes the bus will not let the probe follow (it refused the rule) cannot
// tell the lock: a first state alone would be kept for good.
void SessionLock::refused(const char* service) {
    if (!refusalSaid_) {
        refusalSaid_ = true;
        probe::log(errors_, std::string("Änderungen von ") + service +
                                " können nicht abonniert werden, die Bildschirmsperre wird dort "
                                "nicht verfolgt");
    }
}

void SessionLock::cannotTell() {
    if (!given_up_ && !locked_) {
        handler_(std::nullopt);
        given_up_ = true;
    }
}

} // namespace platform::dbus
