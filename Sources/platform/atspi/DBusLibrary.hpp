// libdbus, loaded at run time on first use: only a window dump or a browser in front needs the
// accessibility bus, and linking the library would load it into every run of the probe.
#pragma once

#include <dbus/dbus.h>
#include <optional>
#include <utility>

namespace platform::atspi {

struct DBusApi {
    decltype(&dbus_error_init) errorInit;
    decltype(&dbus_error_free) errorFree;
    decltype(&dbus_error_has_name) errorHasName;
    decltype(&dbus_connection_open_private) openPrivate;
    decltype(&dbus_connection_set_exit_on_disconnect) setExitOnDisconnect;
    decltype(&dbus_bus_register) busRegister;
    decltype(&dbus_connection_get_is_connected) isConnected;
    decltype(&dbus_connection_get_unix_fd) unixFd;
    decltype(&dbus_connection_close) close;
    decltype(&dbus_connection_unref) connectionUnref;
    decltype(&dbus_connection_pop_message) popMessage;
    decltype(&dbus_connection_send_with_reply_and_block) sendAndWait;
    decltype(&dbus_message_new_method_call) newMethodCall;
    decltype(&dbus_message_append_args) appendArgs;
    decltype(&dbus_message_unref) messageUnref;
    decltype(&dbus_message_iter_init) iterInit;
    decltype(&dbus_message_iter_get_arg_type) iterType;
    decltype(&dbus_message_iter_recurse) iterRecurse;
    decltype(&dbus_message_iter_get_basic) iterBasic;
    decltype(&dbus_message_iter_next) iterNext;
};

// Loaded once and kept for the life of the process; null when the library is missing.
const DBusApi* dbusLibrary();

// Owns one reference to a message.
class Message {
public:
    explicit Message(DBusMessage* message = nullptr) : message_(message) {}
    ~Message() {
        if (message_ != nullptr) {
            dbusLibrary()->messageUnref(message_);
        }
    }
    Message(Message&& other) noexcept : message_(std::exchange(other.message_, nullptr)) {}
    Message& operator=(Message&& other) noexcept {
        std::swap(message_, other.message_);
        return *this;
    }
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    [[nodiscard]] DBusMessage* get() const { return message_; }
    explicit operator bool() const { return message_ != nullptr; }

private:
    DBusMessage* message_;
};

// An error filled by a call, freed at the end of its scope.
class Error {
public:
    Error() { dbusLibrary()->errorInit(&error_); }
    ~Error() { dbusLibrary()->errorFree(&error_); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    DBusError* get() { return &error_; }
    [[nodiscard]] bool is(const char* name) const {
        return dbusLibrary()->errorHasName(&error_, name) != 0;
    }

private:
    DBusError error_{};
};

// A private connection to the bus at the address, closed at the end of its scope. Private so
// that nothing else in the process shares (or dispatches) it, and it never ends the process
// when the bus goes away.
class Connection {
public:
    // To a bus (registered, with a unique name), or (Peer) straight to one process.
    enum class Kind { bus, peer };
    explicit Connection(const char* address, Kind kind = Kind::bus);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    [[nodiscard]] DBusConnection* get() const { return connection_; }
    [[nodiscard]] bool isOpen() const;
    // The process at the other end of the socket, as the kernel tells it.
    [[nodiscard]] std::optional<unsigned long> peerProcess() const;
    // Sends the call and waits at most the timeout for its answer; null on an error, with the
    // error filled. Whatever else arrived meanwhile (signals sent to this connection, calls)
    // is dropped: nothing here reads it, and it must not pile up.
    Message call(const Message& message, int timeoutMilliseconds, Error& error);

private:
    DBusConnection* connection_ = nullptr;
};

} // namespace platform::atspi
