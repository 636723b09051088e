#include "BusLauncher.hpp"

#include "MessageArguments.hpp"
#include "ProcessProgram.hpp"

#include <cstdlib>

namespace platform::atspi {
namespace {

using Clock = BusLauncher::Clock;

constexpr const char* launcherName = "org.a11y.Bus";
constexpr const char* launcherPath = "/org/a11y/bus";
constexpr const char* launcherProgram = "at-spi-bus-launcher";

// A call answered by the deadline or not at all; no call starts after it.
Message callBy(Connection& bus, Clock::time_point deadline, const Message& ask) {
    if (!ask || Clock::now() >= deadline) {
        return Message();
    }
    Error error;
    return bus.call(ask, deadline, error);
}

} // namespace

BusLauncher::BusLauncher(std::unique_ptr<Connection> session, std::string owner, std::uint32_t pid,
                         std::chrono::milliseconds callTimeout, Clock::time_point deadline)
    : session_(std::move(session)), owner_(std::move(owner)), pid_(pid), callTimeout_(callTimeout),
      deadline_(deadline) {}

std::optional<BusLauncher> BusLauncher::find(std::chrono::milliseconds callTimeout,
                                             Clock::time_point deadline) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0' || dbusLibrary() == nullptr) {
        return std::nullopt;
    }
    auto session = std::make_unique<Connection>(address, Connection::Kind::bus,
                                                Connection::callDeadline(callTimeout, deadline));
    if (!session->isOpen()) {
        return std::nullopt;
    }
    const auto daemonCall = [&](const char* method, std::initializer_list<Argument> arguments) {
        return callBy(*session, Connection::callDeadline(callTimeout, deadline),
                      methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", method, arguments));
    };
    const char* name = launcherName;
    auto owner =
        stringOf(firstArgument(daemonCall("GetNameOwner", {{DBUS_TYPE_STRING, &name}}), false));
    if (!owner) {
        // Nobody runs it yet: the session bus starts it, as a call to the name would.
        const dbus_uint32_t flags = 0;
        (void)daemonCall("StartServiceByName",
                         {{DBUS_TYPE_STRING, &name}, {DBUS_TYPE_UINT32, &flags}});
        owner =
            stringOf(firstArgument(daemonCall("GetNameOwner", {{DBUS_TYPE_STRING, &name}}), false));
    }
    if (!owner || owner->empty()) {
        return std::nullopt;
    }
    const char* ownerName = owner->c_str();
    const auto pid = numberOf<dbus_uint32_t>(
        firstArgument(daemonCall("GetConnectionUnixProcessID", {{DBUS_TYPE_STRING, &ownerName}}),
                      false),
        DBUS_TYPE_UINT32);
    if (!pid || !freedesktop::runsInstalledProgram(*pid, {launcherProgram})) {
        return std::nullopt;
    }
    return BusLauncher(std::move(session), std::move(*owner), *pid, callTimeout, deadline);
}

std::optional<std::string> BusLauncher::busAddress() {
    return stringOf(firstArgument(
        callBy(*session_, Connection::callDeadline(callTimeout_, deadline_),
               methodCall(owner_.c_str(), launcherPath, launcherName, "GetAddress", {})),
        false));
}

std::optional<bool> BusLauncher::enabled() {
    const char* interface = "org.a11y.Status";
    const char* property = "IsEnabled";
    const auto on = numberOf<dbus_bool_t>(
        firstArgument(callBy(*session_, Connection::callDeadline(callTimeout_, deadline_),
                             methodCall(owner_.c_str(), launcherPath,
                                        "org.freedesktop.DBus.Properties", "Get",
                                        {{DBUS_TYPE_STRING, static_cast<const void*>(&interface)},
                                         {DBUS_TYPE_STRING, static_cast<const void*>(&property)}})),
                      true),
        DBUS_TYPE_BOOLEAN);
    if (!on) {
        return std::nullopt;
    }
    return *on != 0;
}

} // namespace platform::atspi
