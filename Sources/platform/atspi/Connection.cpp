#include "Connection.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::atspi {
namespace {

using namespace std::string_view_literals;
using Clock = Connection::Clock;

// A server's line during authentication is a few dozen bytes.
constexpr std::size_t maxAuthenticationLine = 512;
// A listener whose backlog is full is tried again after this pause, until the deadline.
constexpr int fullBacklogPauseMilliseconds = 10;
constexpr std::size_t readChunk = std::size_t{64} * 1024;

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Waits until the socket is ready for the events (or its peer has gone), or the deadline;
// false at the deadline.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        const int left = millisecondsUntil(deadline);
        if (left <= 0) {
            return false;
        }
        pollfd ready{fd, events, 0};
        const int count = ::poll(&ready, 1, left);
        if (count > 0) {
            return true;
        }
        if (count == 0 || errno != EINTR) {
            return false;
        }
    }
}

void setError(Error& error, const char* name, const char* text) {
    if (!error.isSet()) {
        dbusLibrary()->setErrorConst(error.get(), name, text);
    }
}

} // namespace

Connection::Connection(std::string_view address, Kind kind, Clock::time_point deadline) {
    const DBusApi* api = dbusLibrary();
    if (api == nullptr) {
        return;
    }
    const std::string text(address);
    Error error;
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    if (api->parseAddress(text.c_str(), &entries, &count, error.get()) == 0) {
        return;
    }
    // Only local sockets: never a program to run, nor a network address.
    for (int i = 0; i < count && !socket_; ++i) {
        const char* method = api->addressMethod(entries[i]);
        if (method == nullptr || std::strcmp(method, "unix") != 0) {
            continue;
        }
        if (const char* path = api->addressValue(entries[i], "path")) {
            connectTo(path, false, deadline);
        } else if (const char* name = api->addressValue(entries[i], "abstract")) {
            connectTo(name, true, deadline);
        }
    }
    api->addressEntriesFree(entries);
    if (socket_ && (!authenticate(deadline) || (kind == Kind::bus && !greet(deadline)))) {
        breakOff();
    }
}

bool Connection::connectTo(const std::string& name, bool abstract, Clock::time_point deadline) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::size_t skip = abstract ? 1 : 0; // an abstract name begins with a zero byte
    if (name.empty() || name.size() + skip >= sizeof where.sun_path) {
        return false;
    }
    std::memcpy(where.sun_path + skip, name.data(), name.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + skip + name.size() + (1 - skip));
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
        return false;
    }
    while (true) {
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&where), length) == 0) {
            socket_ = std::move(fd);
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EINPROGRESS) {
            int failure = 0;
            socklen_t size = sizeof failure;
            if (!waitFor(fd.get(), POLLOUT, deadline) ||
                ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0 ||
                failure != 0) {
                return false;
            }
            socket_ = std::move(fd);
            return true;
        }
        // EAGAIN: the listener's backlog is full. It may take connections again soon, or never.
        const int left = millisecondsUntil(deadline);
        if (errno != EAGAIN || left <= 0) {
            return false;
        }
        (void)::poll(nullptr, 0, std::min(left, fullBacklogPauseMilliseconds));
    }
}

// SASL's EXTERNAL, as every bus and toolkit takes it: the kernel tells the server who connected,
// and the client names the same user.
bool Connection::authenticate(Clock::time_point deadline) {
    const std::string user = std::to_string(::geteuid());
    std::string hello(std::string_view("\0AUTH EXTERNAL "sv));
    for (const char c : user) {
        hello += "0123456789abcdef"[(static_cast<unsigned char>(c) >> 4) & 0xF];
        hello += "0123456789abcdef"[static_cast<unsigned char>(c) & 0xF];
    }
    hello += "\r\n";
    if (send(hello, deadline) != Outcome::done) {
        return false;
    }
    const auto answer = receiveLine(deadline);
    return answer && answer->starts_with("OK ") && send("BEGIN\r\n", deadline) == Outcome::done;
}

// The bus's Hello, an ordinary call under the same deadline: it gives the unique name, which
// the bus expects before any other call.
bool Connection::greet(Clock::time_point deadline) {
    const DBusApi& api = *dbusLibrary();
    const Message hello(api.newMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                          "org.freedesktop.DBus", "Hello"));
    Error error;
    const Message reply = call(hello, deadline, error);
    DBusMessageIter iter;
    if (!reply || api.iterInit(reply.get(), &iter) == 0 ||
        api.iterType(&iter) != DBUS_TYPE_STRING) {
        return false;
    }
    const char* name = nullptr;
    api.iterBasic(&iter, static_cast<void*>(&name));
    uniqueName_ = name != nullptr ? name : "";
    return !uniqueName_.empty();
}

bool Connection::isOpen() const {
    if (!socket_) {
        return false;
    }
    pollfd state{socket_.get(), POLLIN | POLLRDHUP, 0};
    return ::poll(&state, 1, 0) >= 0 && (state.revents & (POLLHUP | POLLERR | POLLRDHUP)) == 0;
}

std::optional<unsigned long> Connection::peerProcess() const {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (!socket_ || ::getsockopt(socket_.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.pid <= 0) {
        return std::nullopt;
    }
    return static_cast<unsigned long>(peer.pid);
}

Message Connection::call(const Message& message, Clock::time_point deadline, Error& error) {
    const DBusApi& api = *dbusLibrary();
    if (!socket_ || !message) {
        setError(error, DBUS_ERROR_DISCONNECTED, "not connected");
        return Message();
    }
    serial_ = serial_ == UINT32_MAX ? 1 : serial_ + 1;
    api.setSerial(message.get(), serial_);
    char* bytes = nullptr;
    int length = 0;
    if (api.marshal(message.get(), &bytes, &length) == 0) {
        setError(error, DBUS_ERROR_NO_MEMORY, "out of memory");
        return Message();
    }
    const Outcome sent = send(std::string_view(bytes, static_cast<std::size_t>(length)), deadline);
    api.free(bytes);
    Outcome outcome = sent;
    while (outcome == Outcome::done) {
        Message reply = receiveMessage(deadline, outcome);
        if (!reply) {
            break;
        }
        const int type = api.messageType(reply.get());
        if ((type != DBUS_MESSAGE_TYPE_METHOD_RETURN && type != DBUS_MESSAGE_TYPE_ERROR) ||
            api.replySerial(reply.get()) != serial_) {
            continue; // not the answer: dropped
        }
        if (type == DBUS_MESSAGE_TYPE_ERROR) {
            api.setErrorFromMessage(error.get(), reply.get());
            return Message();
        }
        return reply;
    }
    if (outcome == Outcome::timedOut) {
        setError(error, DBUS_ERROR_NO_REPLY, "no answer in time");
    } else {
        setError(error, DBUS_ERROR_DISCONNECTED, "connection lost");
    }
    return Message();
}

Connection::Outcome Connection::send(std::string_view bytes, Clock::time_point deadline) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t count = ::send(socket_.get(), bytes.data() + offset, bytes.size() - offset,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            offset += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitFor(socket_.get(), POLLOUT, deadline)) {
                continue;
            }
            if (offset == 0) {
                return Outcome::timedOut;
            }
        }
        // Gone, or half a message sent: the stream cannot be used any more.
        breakOff();
        return Outcome::broken;
    }
    return Outcome::done;
}

Connection::Outcome Connection::receiveMore(Clock::time_point deadline) {
    char buffer[readChunk];
    while (true) {
        // The clock is looked at before every read, not only when nothing has come: a peer that
        // keeps sending (signals no one waits for, a line or a message byte by byte) would
        // otherwise never let a call end.
        if (Clock::now() >= deadline) {
            return Outcome::timedOut;
        }
        const ssize_t count = ::recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0) {
            received_.append(buffer, static_cast<std::size_t>(count));
            return Outcome::done;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            breakOff();
            return Outcome::broken;
        }
        if (!waitFor(socket_.get(), POLLIN, deadline)) {
            return Outcome::timedOut;
        }
    }
}

std::optional<std::string> Connection::receiveLine(Clock::time_point deadline) {
    while (true) {
        if (const auto end = received_.find("\r\n"); end != std::string::npos) {
            std::string line = received_.substr(0, end);
            received_.erase(0, end + 2);
            return line;
        }
        if (received_.size() > maxAuthenticationLine || receiveMore(deadline) != Outcome::done) {
            return std::nullopt;
        }
    }
}

Message Connection::receiveMessage(Clock::time_point deadline, Outcome& outcome) {
    const DBusApi& api = *dbusLibrary();
    while (true) {
        if (received_.size() >= DBUS_MINIMUM_HEADER_SIZE) {
            // The fixed header tells the whole length: a peer cannot make the probe wait for,
            // or keep, more than one message of at most maxMessageBytes.
            const int needed =
                api.bytesNeeded(received_.data(),
                                static_cast<int>(std::min<std::size_t>(received_.size(), INT_MAX)));
            if (needed < 0 || static_cast<std::size_t>(needed) > maxMessageBytes) {
                breakOff();
                outcome = Outcome::broken;
                return Message();
            }
            if (needed > 0 && received_.size() >= static_cast<std::size_t>(needed)) {
                Error error;
                Message message(api.demarshal(received_.data(), needed, error.get()));
                received_.erase(0, static_cast<std::size_t>(needed));
                if (!message) {
                    breakOff();
                    outcome = Outcome::broken;
                    return Message();
                }
                outcome = Outcome::done;
                return message;
            }
        }
        outcome = receiveMore(deadline);
        if (outcome != Outcome::done) {
            return Message();
        }
    }
}

void Connection::breakOff() {
    socket_.reset();
    received_.clear();
}

} // namespace platform::atspi
