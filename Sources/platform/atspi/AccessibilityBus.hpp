// A client of the accessibility bus (AT-SPI) that speaks its D-Bus protocol itself, on a
// connection of its own. It asks only for what a read needs and keeps nothing of what it
// was told: no object is remembered between calls, no signal is subscribed to, so a busy or
// hostile application can neither fill the probe's memory nor make the bus daemon queue
// messages for it. Every call is bounded by its own timeout and by the read's deadline.
#pragma once

#include "Connection.hpp"
#include "MessageArguments.hpp"
#include "Platform.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace platform::atspi {

// An object on the accessibility bus: the connection that serves it and its path.
struct Accessible {
    std::string bus;
    std::string path;
    bool operator==(const Accessible&) const = default;
};

// Numbers of the protocol (the Role and StateType enumerations of AT-SPI).
inline constexpr std::uint32_t roleDocumentWeb = 95;
inline constexpr int stateActive = 1;
inline constexpr int stateShowing = 25;

class AccessibilityBus {
public:
    using Clock = std::chrono::steady_clock;

    explicit AccessibilityBus(std::chrono::milliseconds callTimeout);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Connects when not connected (again after the bus went away), within the call timeout and
    // the deadline; false when no bus can be reached: no libdbus, no session bus, no
    // accessibility bus, or (then left unanswered) none that answers in time.
    bool connect();
    // Lets the connection go; the next connect makes a new one.
    void close();

    // No call starts at or after the deadline, and none waits past it.
    void setDeadline(Clock::time_point deadline) {
        deadline_ = deadline;
        unanswered_ = false;
    }
    // Whether a call since the deadline was set waited its whole timeout without an answer.
    [[nodiscard]] bool leftUnanswered() const { return unanswered_; }
    // The calls made on this connection, for tests that count what a read costs.
    [[nodiscard]] long calls() const { return calls_; }

    // The root of the accessibility tree: its children are the applications.
    static Accessible desktop();

    std::optional<int> childCount(const Accessible& object);
    std::optional<Accessible> child(const Accessible& object, int index);
    std::optional<std::uint32_t> role(const Accessible& object);
    // The object's states as a set of bits, one per StateType number.
    std::optional<std::uint64_t> states(const Accessible& object);
    std::optional<std::string> name(const Accessible& object);
    std::optional<std::string> description(const Accessible& object);
    std::optional<std::string> accessibleId(const Accessible& object);
    std::optional<std::string> roleName(const Accessible& object);
    std::optional<std::string> localizedRoleName(const Accessible& object);
    std::optional<std::string> documentAttribute(const Accessible& object, const char* attribute);
    // The process of a connection on the bus, as the bus daemon knows it.
    std::optional<ProcessId> processOf(const std::string& busName);

    // Tells an application (its root) once per connection that a client reads it: a toolkit's
    // bridge follows the application's events only while it has one, and Chromium marks no
    // window active without them. The bridge answers with the address of a socket of its own;
    // where that is a local socket served by the application's own process (pid, as the bus
    // daemon knows it), later calls to the application go straight there, which costs half of
    // a call through the daemon.
    void introduce(const Accessible& application, ProcessId pid);

    bool hasState(const Accessible& object, int state) {
        const auto set = states(object);
        return set && ((*set >> state) & 1U) != 0;
    }

private:
    // When a call, or opening a connection, must be done: one call's time, within the deadline.
    [[nodiscard]] Clock::time_point callBy() const;
    Message call(const char* destination, const char* path, const char* interface,
                 const char* method, std::initializer_list<Argument> arguments);
    std::optional<std::string> stringProperty(const Accessible& object, const char* name);
    std::optional<std::string> stringAnswer(const Accessible& object, const char* method);

    std::chrono::milliseconds callTimeout_;
    std::unique_ptr<Connection> connection_;
    Clock::time_point deadline_ = Clock::time_point::max();
    bool unanswered_ = false;
    long calls_ = 0;
    std::set<std::string> introduced_; // bus names of the applications, for this connection
    // Straight connections to applications, by their bus names; closed with the bus's.
    std::map<std::string, std::unique_ptr<Connection>> direct_;
};

// Where the accessibility bus is, and whether it is the host's word.
struct BusAddress {
    std::string address;
    // The launcher that named it, where it did: its word names a socket that any process of the
    // user may have bound in the bus's place, or run a bus of its own on. There only the
    // launcher's own bus is believed: an installed bus daemon the launcher started, or the
    // launcher itself (which listens where it hands its socket to dbus-broker).
    std::optional<std::uint32_t> launcher;
};

// The address of the accessibility bus: AT_SPI_BUS_ADDRESS (the host's word), else what the
// installed launcher on the session bus tells (BusLauncher.hpp); absent when neither is there.
// Each call waits at most the timeout, and none past the deadline.
std::optional<BusAddress> accessibilityBusAddress(std::chrono::milliseconds timeout,
                                                  AccessibilityBus::Clock::time_point deadline);

// Whether a D-Bus address is one local socket (a path or an abstract name, with or without the
// bus's guid), the only kind another process may send the probe to.
bool isLocalSocketAddress(std::string_view address);

} // namespace platform::atspi
