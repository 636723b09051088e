// A D-Bus connection of the probe's own over one local socket, to a bus or straight to an
// application. libdbus's connections connect and authenticate blocking and without a bound (a
// listener whose backlog is full, or a peer that accepts and never speaks, would hold the
// reader for good), and greet a bus with a Hello that waits 25 s: here the socket is the
// probe's, non-blocking, and every step (connect, authentication, Hello, each call) ends by
// its deadline. libdbus only builds and reads the messages.
#pragma once

#include "DBusLibrary.hpp"
#include "posix/Descriptor.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::atspi {

class Connection {
public:
    using Clock = std::chrono::steady_clock;
    // The largest message taken from a peer: a larger one ends the connection (no address or
    // title the probe reports is that long).
    static constexpr std::size_t maxMessageBytes = std::size_t{1} << 20;

    // To a bus (greeted with Hello, which gives the connection its unique name), or (peer)
    // straight to one process.
    enum class Kind { bus, peer };
    // Connects to the first local socket of the address that answers (a path or an abstract
    // name; a session's address may list several) and authenticates as this user, none of it
    // past the deadline; isOpen tells whether it succeeded.
    Connection(std::string_view address, Kind kind, Clock::time_point deadline);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Whether the connection is up and the peer has not gone.
    [[nodiscard]] bool isOpen() const;
    // The process at the other end of the socket, as the kernel tells it.
    [[nodiscard]] std::optional<unsigned long> peerProcess() const;
    // The name the bus gave this connection (kind bus).
    [[nodiscard]] const std::string& uniqueName() const { return uniqueName_; }

    // When one call must be done: its timeout from now, and never past the deadline of all.
    static Clock::time_point callDeadline(std::chrono::milliseconds timeout,
                                          Clock::time_point deadline) {
        return std::min(deadline, Clock::now() + timeout);
    }

    // Sends the call and waits until the deadline at most for its answer; null on an error,
    // with the error filled (NoReply when none came in time). Whatever else arrives meanwhile
    // (signals, calls to the probe, late answers to calls given up) is dropped: nothing here
    // reads it, and it must not pile up.
    Message call(const Message& message, Clock::time_point deadline, Error& error);

private:
    enum class Outcome { done, timedOut, broken };

    bool connectTo(const std::string& name, bool abstract, Clock::time_point deadline);
    bool authenticate(Clock::time_point deadline);
    bool greet(Clock::time_point deadline);
    Outcome send(std::string_view bytes, Clock::time_point deadline);
    Outcome receiveMore(Clock::time_point deadline);
    std::optional<std::string> receiveLine(Clock::time_point deadline);
    Message receiveMessage(Clock::time_point deadline, Outcome& outcome);
    void breakOff();

    Descriptor socket_;
    std::string received_;
    dbus_uint32_t serial_ = 0;
    std::string uniqueName_;
};

} // namespace platform::atspi
