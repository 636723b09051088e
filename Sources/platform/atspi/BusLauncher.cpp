#include "BusLauncher.hpp"

#include "ProcessProgram.hpp"

#include <algorithm>
#include <cstdlib>

namespace platform::atspi {
namespace {

using Clock = BusLauncher::Clock;

constexpr const char* launcherName = "org.a11y.Bus";
constexpr const char* launcherPath = "/org/a11y/bus";
constexpr const char* launcherProgram = "at-spi-bus-launcher";

int timeoutWithin(std::chrono::milliseconds callTimeout, Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, std::min(left, callTimeout).count()));
}

// A call with string arguments (and, when given, one number after them), answered within the
// timeout or not at all.
Message callWith(Connection& bus, int timeout, const char* destination, const char* path,
                 const char* interface, const char* method,
                 std::initializer_list<const char*> strings,
                 std::optional<dbus_uint32_t> number = std::nullopt) {
    const DBusApi& api = *dbusLibrary();
    const Message ask(api.newMethodCall(destination, path, interface, method));
    if (!ask || timeout <= 0) {
        return Message();
    }
    for (const char* text : strings) {
        if (api.appendArgs(ask.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) == 0) {
            return Message();
        }
    }
    if (number && api.appendArgs(ask.get(), DBUS_TYPE_UINT32, &*number, DBUS_TYPE_INVALID) == 0) {
        return Message();
    }
    Error error;
    return bus.call(ask, timeout, error);
}

// The answer's first argument, entered when it is a variant, if it has the type.
std::optional<DBusMessageIter> answerOf(const Message& reply, int type) {
    const DBusApi& api = *dbusLibrary();
    DBusMessageIter iter;
    if (!reply || api.iterInit(reply.get(), &iter) == 0) {
        return std::nullopt;
    }
    if (api.iterType(&iter) == DBUS_TYPE_VARIANT && type != DBUS_TYPE_VARIANT) {
        DBusMessageIter value;
        api.iterRecurse(&iter, &value);
        iter = value;
    }
    if (api.iterType(&iter) != type) {
        return std::nullopt;
    }
    return iter;
}

std::optional<std::string> stringAnswer(const Message& reply) {
    auto iter = answerOf(reply, DBUS_TYPE_STRING);
    if (!iter) {
        return std::nullopt;
    }
    const char* value = nullptr;
    dbusLibrary()->iterBasic(&*iter, static_cast<void*>(&value));
    return std::string(value != nullptr ? value : "");
}

} // namespace

BusLauncher::BusLauncher(std::unique_ptr<Connection> session, std::string owner,
                         std::chrono::milliseconds callTimeout, Clock::time_point deadline)
    : session_(std::move(session)), owner_(std::move(owner)), callTimeout_(callTimeout),
      deadline_(deadline) {}

std::optional<BusLauncher> BusLauncher::find(std::chrono::milliseconds callTimeout,
                                             Clock::time_point deadline) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0' || dbusLibrary() == nullptr) {
        return std::nullopt;
    }
    auto session = std::make_unique<Connection>(address, Connection::Kind::bus,
                                                std::min(deadline, Clock::now() + callTimeout));
    if (!session->isOpen()) {
        return std::nullopt;
    }
    const auto daemonCall = [&](const char* method, const char* name,
                                std::optional<dbus_uint32_t> number = std::nullopt) {
        return callWith(*session, timeoutWithin(callTimeout, deadline), "org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus", method, {name}, number);
    };
    auto owner = stringAnswer(daemonCall("GetNameOwner", launcherName));
    if (!owner) {
        // Nobody runs it yet: the session bus starts it, as a call to the name would.
        (void)daemonCall("StartServiceByName", launcherName, 0);
        owner = stringAnswer(daemonCall("GetNameOwner", launcherName));
    }
    if (!owner || owner->empty()) {
        return std::nullopt;
    }
    auto pid = answerOf(daemonCall("GetConnectionUnixProcessID", owner->c_str()), DBUS_TYPE_UINT32);
    dbus_uint32_t number = 0;
    if (!pid) {
        return std::nullopt;
    }
    dbusLibrary()->iterBasic(&*pid, static_cast<void*>(&number));
    if (!freedesktop::runsInstalledProgram(number, {launcherProgram})) {
        return std::nullopt;
    }
    return BusLauncher(std::move(session), std::move(*owner), callTimeout, deadline);
}

std::optional<std::string> BusLauncher::busAddress() {
    return stringAnswer(callWith(*session_, timeoutWithin(callTimeout_, deadline_), owner_.c_str(),
                                 launcherPath, launcherName, "GetAddress", {}));
}

std::optional<bool> BusLauncher::enabled() {
    auto iter = answerOf(callWith(*session_, timeoutWithin(callTimeout_, deadline_), owner_.c_str(),
                                  launcherPath, "org.freedesktop.DBus.Properties", "Get",
                                  {"org.a11y.Status", "IsEnabled"}),
                         DBUS_TYPE_BOOLEAN);
    if (!iter) {
        return std::nullopt;
    }
    dbus_bool_t on = 0;
    dbusLibrary()->iterBasic(&*iter, static_cast<void*>(&on));
    return on != 0;
}

} // namespace platform::atspi
