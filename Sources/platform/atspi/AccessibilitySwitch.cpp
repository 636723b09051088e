#include "AccessibilitySwitch.hpp"

#include "Connection.hpp"

#include <algorithm>
#include <cstdlib>

namespace platform::atspi {

std::optional<bool> accessibilitySwitchedOff(std::chrono::steady_clock::time_point deadline) {
    constexpr std::chrono::milliseconds answerTimeout{250};
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const DBusApi* api = dbusLibrary();
    if (api == nullptr || session == nullptr || *session == '\0') {
        return std::nullopt;
    }
    using Clock = std::chrono::steady_clock;
    Connection bus(session, Connection::Kind::bus,
                   std::min(deadline, Clock::now() + answerTimeout));
    const Message ask(api->newMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                         "org.freedesktop.DBus.Properties", "Get"));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!bus.isOpen() || !ask || left.count() <= 0) {
        return std::nullopt;
    }
    const char* interface = "org.a11y.Status";
    const char* property = "IsEnabled";
    if (api->appendArgs(ask.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                        DBUS_TYPE_INVALID) == 0) {
        return std::nullopt;
    }
    Error error;
    const Message reply =
        bus.call(ask, static_cast<int>(std::min(left, answerTimeout).count()), error);
    DBusMessageIter answer;
    DBusMessageIter value;
    if (!reply || api->iterInit(reply.get(), &answer) == 0 ||
        api->iterType(&answer) != DBUS_TYPE_VARIANT) {
        return std::nullopt;
    }
    api->iterRecurse(&answer, &value);
    if (api->iterType(&value) != DBUS_TYPE_BOOLEAN) {
        return std::nullopt;
    }
    dbus_bool_t enabled = 0;
    api->iterBasic(&value, &enabled);
    return enabled == 0;
}

} // namespace platform::atspi
