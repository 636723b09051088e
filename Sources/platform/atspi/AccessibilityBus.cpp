#include "AccessibilityBus.hpp"

#include "BusLauncher.hpp"
#include "MessageArguments.hpp"
#include "ProcessProgram.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform::atspi {
namespace {

constexpr const char* registryName = "org.a11y.atspi.Registry";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* nullPath = "/org/a11y/atspi/null";
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

// The kernel names whoever listens on the socket: the launcher's own bus is the installed bus
// daemon it started, or the launcher itself where it hands its socket to dbus-broker.
bool isLaunchersBus(std::optional<unsigned long> listener, std::uint32_t launcher) {
    if (!listener || *listener > UINT32_MAX) {
        return false;
    }
    const auto pid = static_cast<std::uint32_t>(*listener);
    return pid == launcher ||
           (freedesktop::parentOf(pid) == launcher &&
            freedesktop::runsInstalledProgram(pid, {"dbus-daemon", "dbus-broker-launch"}));
}

} // namespace

std::optional<BusAddress> accessibilityBusAddress(std::chrono::milliseconds timeout,
                                                  AccessibilityBus::Clock::time_point deadline) {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) {
        return BusAddress{address, std::nullopt};
    }
    auto launcher = BusLauncher::find(timeout, deadline);
    if (!launcher) {
        return std::nullopt;
    }
    // Only a local socket, even from the installed launcher.
    auto address = launcher->busAddress();
    if (!address || !isLocalSocketAddress(*address)) {
        return std::nullopt;
    }
    return BusAddress{std::move(*address), launcher->process()};
}

AccessibilityBus::AccessibilityBus(std::chrono::milliseconds callTimeout)
    : callTimeout_(callTimeout) {}

AccessibilityBus::~AccessibilityBus() = default;

bool AccessibilityBus::connect() {
    if (connection_ && connection_->isOpen()) {
        return true;
    }
    close();
    if (dbusLibrary() == nullptr) {
        return false;
    }
    const Clock::time_point started = Clock::now();
    // A step that failed only once its time was up (a bus or launcher that holds the
    // connection, or does not answer) leaves the bus unanswered, not missing.
    const auto failed = [&] {
        const Clock::time_point now = Clock::now();
        unanswered_ = now - started >= callTimeout_ || now >= deadline_;
        return false;
    };
    const auto address = accessibilityBusAddress(callTimeout_, deadline_);
    if (!address) {
        return failed();
    }
    auto connection =
        std::make_unique<Connection>(address->address, Connection::Kind::bus, callBy());
    if (!connection->isOpen()) {
        return failed();
    }
    if (address->launcher && !isLaunchersBus(connection->peerProcess(), *address->launcher)) {
        return failed();
    }
    connection_ = std::move(connection);
    return true;
}

void AccessibilityBus::close() {
    direct_.clear();
    connection_.reset();
    introduced_.clear();
}

bool isLocalSocketAddress(std::string_view address) {
    // One address, of a Unix socket by path or abstract name: never a program to run
    // (unixexec:), a network address or a list of alternatives. A bus names its guid too.
    if (const auto guid = address.rfind(",guid=");
        guid != std::string_view::npos &&
        address.find_first_not_of("0123456789abcdef", guid + 6) == std::string_view::npos) {
        address = address.substr(0, guid);
    }
    return (address.starts_with("unix:path=") || address.starts_with("unix:abstract=")) &&
           address.find_first_of(",;") == std::string_view::npos;
}

void AccessibilityBus::introduce(const Accessible& application, ProcessId pid) {
    if (introduced_.size() >= 512 || !introduced_.insert(application.bus).second) {
        return;
    }
    const auto address =
        stringOf(firstArgument(call(application.bus.c_str(), rootPath, "org.a11y.atspi.Application",
                                    "GetApplicationBusAddress", {}),
                               false));
    if (!address || !isLocalSocketAddress(*address) || direct_.size() >= 8) {
        return;
    }
    // A socket whose listener never takes the connection, or never answers, costs at most
    // one call's time.
    auto direct = std::make_unique<Connection>(*address, Connection::Kind::peer, callBy());
    if (!direct->isOpen()) {
        return;
    }
    // The address came from the application: only its own process may listen there, as the
    // kernel tells from the moment of the connection. A peer that passes is used only once it
    // answers a ping (libdbus answers it for every connection).
    if (direct->peerProcess() != static_cast<unsigned long>(pid)) {
        return;
    }
    const Message ping = methodCall(nullptr, "/", "org.freedesktop.DBus.Peer", "Ping", {});
    if (!ping || Clock::now() >= deadline_) {
        return;
    }
    Error error;
    ++calls_;
    if (direct->call(ping, callBy(), error)) {
        direct_[application.bus] = std::move(direct);
    }
}

AccessibilityBus::Clock::time_point AccessibilityBus::callBy() const {
    return Connection::callDeadline(callTimeout_, deadline_);
}

Accessible AccessibilityBus::desktop() {
    return {registryName, rootPath};
}

Message AccessibilityBus::call(const char* destination, const char* path, const char* interface,
                               const char* method, std::initializer_list<Argument> arguments) {
    if (!connection_) {
        return Message();
    }
    if (Clock::now() >= deadline_) {
        return Message();
    }
    const Message ask = methodCall(destination, path, interface, method, arguments);
    if (!ask) {
        return Message();
    }
    ++calls_;
    Error error;
    Connection* through = connection_.get();
    if (const auto direct = direct_.find(destination); direct != direct_.end()) {
        if (!direct->second->isOpen()) {
            direct_.erase(direct); // the application went: its calls fail through the bus too
        } else {
            through = direct->second.get();
        }
    }
    Message reply = through->call(ask, callBy(), error);
    if (!reply && (error.is(DBUS_ERROR_NO_REPLY) || error.is(DBUS_ERROR_TIMEOUT))) {
        unanswered_ = true;
    }
    return reply;
}

std::optional<std::string> AccessibilityBus::stringProperty(const Accessible& object,
                                                            const char* name) {
    const char* interface = accessibleInterface;
    return stringOf(
        firstArgument(call(object.bus.c_str(), object.path.c_str(), propertiesInterface, "Get",
                           {{DBUS_TYPE_STRING, static_cast<const void*>(&interface)},
                            {DBUS_TYPE_STRING, static_cast<const void*>(&name)}}),
                      true));
}

std::optional<std::string> AccessibilityBus::stringAnswer(const Accessible& object,
                                                          const char* method) {
    return stringOf(firstArgument(
        call(object.bus.c_str(), object.path.c_str(), accessibleInterface, method, {}), false));
}

std::optional<int> AccessibilityBus::childCount(const Accessible& object) {
    const char* interface = accessibleInterface;
    const char* name = "ChildCount";
    const auto count = numberOf<dbus_int32_t>(
        firstArgument(call(object.bus.c_str(), object.path.c_str(), propertiesInterface, "Get",
                           {{DBUS_TYPE_STRING, static_cast<const void*>(&interface)},
                            {DBUS_TYPE_STRING, static_cast<const void*>(&name)}}),
                      true),
        DBUS_TYPE_INT32);
    if (!count || *count < 0) {
        return std::nullopt;
    }
    return static_cast<int>(*count);
}

std::optional<Accessible> AccessibilityBus::child(const Accessible& object, int index) {
    const dbus_int32_t at = index;
    const Message reply = call(object.bus.c_str(), object.path.c_str(), accessibleInterface,
                               "GetChildAtIndex", {{DBUS_TYPE_INT32, &at}});
    auto iter = firstArgument(reply, false);
    const DBusApi& api = *dbusLibrary();
    if (!iter || api.iterType(&*iter) != DBUS_TYPE_STRUCT) {
        return std::nullopt;
    }
    DBusMessageIter field;
    api.iterRecurse(&*iter, &field);
    const auto bus = stringOf(field);
    if (!bus || api.iterNext(&field) == 0 || api.iterType(&field) != DBUS_TYPE_OBJECT_PATH) {
        return std::nullopt;
    }
    const char* path = nullptr;
    api.iterBasic(&field, static_cast<void*>(&path));
    if (path == nullptr || std::strcmp(path, nullPath) == 0 || bus->empty()) {
        return std::nullopt;
    }
    return Accessible{*bus, path};
}

std::optional<std::uint32_t> AccessibilityBus::role(const Accessible& object) {
    return numberOf<dbus_uint32_t>(firstArgument(call(object.bus.c_str(), object.path.c_str(),
                                                      accessibleInterface, "GetRole", {}),
                                                 false),
                                   DBUS_TYPE_UINT32);
}

std::optional<std::uint64_t> AccessibilityBus::states(const Accessible& object) {
    const Message reply =
        call(object.bus.c_str(), object.path.c_str(), accessibleInterface, "GetState", {});
    auto iter = firstArgument(reply, false);
    const DBusApi& api = *dbusLibrary();
    if (!iter || api.iterType(&*iter) != DBUS_TYPE_ARRAY) {
        return std::nullopt;
    }
    DBusMessageIter word;
    api.iterRecurse(&*iter, &word);
    std::uint64_t set = 0;
    // Two 32-bit words, the low one first.
    for (int shift = 0; shift < 64 && api.iterType(&word) == DBUS_TYPE_UINT32; shift += 32) {
        dbus_uint32_t bits = 0;
        api.iterBasic(&word, static_cast<void*>(&bits));
        set |= static_cast<std::uint64_t>(bits) << shift;
        api.iterNext(&word);
    }
    return set;
}

std::optional<std::string> AccessibilityBus::name(const Accessible& object) {
    return stringProperty(object, "Name");
}

std::optional<std::string> AccessibilityBus::description(const Accessible& object) {
    return stringProperty(object, "Description");
}

std::optional<std::string> AccessibilityBus::accessibleId(const Accessible& object) {
    return stringProperty(object, "AccessibleId");
}

std::optional<std::string> AccessibilityBus::roleName(const Accessible& object) {
    return stringAnswer(object, "GetRoleName");
}

std::optional<std::string> AccessibilityBus::localizedRoleName(const Accessible& object) {
    return stringAnswer(object, "GetLocalizedRoleName");
}

std::optional<std::string> AccessibilityBus::documentAttribute(const Accessible& object,
                                                               const char* attribute) {
    return stringOf(firstArgument(call(object.bus.c_str(), object.path.c_str(),
                                       "org.a11y.atspi.Document", "GetAttributeValue",
                                       {{DBUS_TYPE_STRING, static_cast<const void*>(&attribute)}}),
                                  false));
}

std::optional<ProcessId> AccessibilityBus::processOf(const std::string& busName) {
    const char* name = busName.c_str();
    const auto pid = numberOf<dbus_uint32_t>(
        firstArgument(call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID",
                           {{DBUS_TYPE_STRING, static_cast<const void*>(&name)}}),
                      false),
        DBUS_TYPE_UINT32);
    if (!pid) {
        return std::nullopt;
    }
    return static_cast<ProcessId>(*pid);
}

} // namespace platform::atspi
