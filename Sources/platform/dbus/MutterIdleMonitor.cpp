#include "MutterIdleMonitor.hpp"

#include "ProcessProgram.hpp"
#include "posix/PollLoop.hpp"

namespace platform::dbus {
namespace {

constexpr const char* monitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* monitorInterface = "org.gnome.Mutter.IdleMonitor";

} // namespace

std::shared_ptr<void> MutterIdleMonitor::onOwnBus(PollLoop& loop, double thresholdSeconds,
                                                  Presence::IdleHandler handler) {
    struct Watch {
        std::unique_ptr<SessionBus> bus;
        std::unique_ptr<MutterIdleMonitor> monitor;
    };
    auto watch = std::make_shared<Watch>();
    watch->bus = SessionBus::open();
    if (!watch->bus) {
        return nullptr;
    }
    const auto owner = watch->bus->nameOwner("org.gnome.Mutter.IdleMonitor");
    const auto pid = owner ? watch->bus->processOf(*owner) : std::nullopt;
    if (!pid || !freedesktop::runsInstalledProgram(*pid, {"gnome-shell"})) {
        return nullptr;
    }
    watch->monitor = std::make_unique<MutterIdleMonitor>(*watch->bus, loop, thresholdSeconds,
                                                         std::move(handler));
    if (!watch->monitor->start(*owner)) {
        return nullptr;
    }
    watch->bus->serveIn(loop);
    return watch;
}

MutterIdleMonitor::MutterIdleMonitor(SessionBus& bus, MainLoop& loop, double thresholdSeconds,
                                     Presence::IdleHandler handler)
    : bus_(bus), loop_(loop), threshold_(thresholdSeconds), handler_(std::move(handler)) {}

bool MutterIdleMonitor::start(const std::string& shell) {
    shell_ = shell;
    idleWatch_ = 0;
    activeWatch_ = 0;
    if (!watching_) {
        // Mutter sends WatchFired to the watch's owner alone; the handler takes it only from
        // the Shell it was asked of.
        watching_ = bus_.watch(std::string("type='signal',path='") + monitorPath + "',interface='" +
                                   monitorInterface + "',member='WatchFired'",
                               [this](Message& signal) {
                                   if (signal.sender() != shell_) {
                                       return;
                                   }
                                   if (const auto id = signal.readUint32()) {
                                       fired(*id);
                                   }
                               });
        if (!watching_) {
            return false; // the watches' signals would never come
        }
    }
    const auto thresholdMs = static_cast<std::uint64_t>(threshold_ * 1000.0);
    bus_.callAsync(shell_.c_str(), monitorPath, monitorInterface, "AddIdleWatch", {thresholdMs},
                   [this, shell](Message* reply) {
                       if (const auto id = reply != nullptr ? reply->readUint32() : std::nullopt;
                           id && shell == shell_) {
                           idleWatch_ = *id;
                       }
                   });
    bus_.callAsync(shell_.c_str(), monitorPath, monitorInterface, "GetIdletime", {},
                   [this, shell, thresholdMs](Message* reply) {
                       std::optional<std::uint64_t> idleMs;
                       if (reply != nullptr) {
                           idleMs = reply->readUint64();
                       }
                       if (!idleMs || shell != shell_) {
                           return;
                       }
                       const bool idle = *idleMs >= thresholdMs;
                       tell(idle, loop_.now() - (idle ? static_cast<double>(*idleMs) / 1000.0 : 0));
                       if (idle) {
                           watchForInput();
                       }
                   });
    return true;
}

void MutterIdleMonitor::fired(std::uint32_t id) {
    if (id == 0) {
        return;
    }
    if (id == idleWatch_ && idle_ != true) {
        tell(true, loop_.now() - threshold_);
        watchForInput();
    } else if (id == activeWatch_) {
        activeWatch_ = 0;
        tell(false, loop_.now());
    }
}

// The user-active watch fires once, at the next input, and is then gone.
void MutterIdleMonitor::watchForInput() {
    bus_.callAsync(shell_.c_str(), monitorPath, monitorInterface, "AddUserActiveWatch", {},
                   [this, shell = shell_](Message* reply) {
                       if (const auto id = reply != nullptr ? reply->readUint32() : std::nullopt;
                           id && shell == shell_) {
                           activeWatch_ = *id;
                       }
                   });
}

void MutterIdleMonitor::tell(bool idle, double since) {
    if (idle_ == idle) {
        return;
    }
    idle_ = idle;
    handler_(idle, since);
}

} // namespace platform::dbus
