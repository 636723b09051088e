#include "DBusLibrary.hpp"

#include "posix/RuntimeSymbols.hpp"

#include <dlfcn.h>
#include <sys/socket.h>

namespace platform::atspi {

const DBusApi* dbusLibrary() {
    static const DBusApi* const api = []() -> const DBusApi* {
        void* dbus = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (dbus == nullptr) {
            return nullptr;
        }
        static DBusApi bound{};
        const bool ok =
            bindSymbol(dbus, "dbus_error_init", bound.errorInit) &&
            bindSymbol(dbus, "dbus_error_free", bound.errorFree) &&
            bindSymbol(dbus, "dbus_error_has_name", bound.errorHasName) &&
            bindSymbol(dbus, "dbus_connection_open_private", bound.openPrivate) &&
            bindSymbol(dbus, "dbus_connection_set_exit_on_disconnect", bound.setExitOnDisconnect) &&
            bindSymbol(dbus, "dbus_bus_register", bound.busRegister) &&
            bindSymbol(dbus, "dbus_connection_get_is_connected", bound.isConnected) &&
            bindSymbol(dbus, "dbus_connection_get_unix_fd", bound.unixFd) &&
            bindSymbol(dbus, "dbus_connection_close", bound.close) &&
            bindSymbol(dbus, "dbus_connection_unref", bound.connectionUnref) &&
            bindSymbol(dbus, "dbus_connection_pop_message", bound.popMessage) &&
            bindSymbol(dbus, "dbus_connection_send_with_reply_and_block", bound.sendAndWait) &&
            bindSymbol(dbus, "dbus_message_new_method_call", bound.newMethodCall) &&
            bindSymbol(dbus, "dbus_message_append_args", bound.appendArgs) &&
            bindSymbol(dbus, "dbus_message_unref", bound.messageUnref) &&
            bindSymbol(dbus, "dbus_message_iter_init", bound.iterInit) &&
            bindSymbol(dbus, "dbus_message_iter_get_arg_type", bound.iterType) &&
            bindSymbol(dbus, "dbus_message_iter_recurse", bound.iterRecurse) &&
            bindSymbol(dbus, "dbus_message_iter_get_basic", bound.iterBasic) &&
            bindSymbol(dbus, "dbus_message_iter_next", bound.iterNext);
        return ok ? &bound : nullptr;
    }();
    return api;
}

Connection::Connection(const char* address, Kind kind) {
    const DBusApi& api = *dbusLibrary();
    Error error;
    connection_ = api.openPrivate(address, error.get());
    if (connection_ == nullptr) {
        return;
    }
    api.setExitOnDisconnect(connection_, 0);
    if (kind == Kind::bus && api.busRegister(connection_, error.get()) == 0) {
        api.close(connection_);
        api.connectionUnref(connection_);
        connection_ = nullptr;
    }
}

Connection::~Connection() {
    if (connection_ != nullptr) {
        dbusLibrary()->close(connection_);
        dbusLibrary()->connectionUnref(connection_);
    }
}

bool Connection::isOpen() const {
    return connection_ != nullptr && dbusLibrary()->isConnected(connection_) != 0;
}

std::optional<unsigned long> Connection::peerProcess() const {
    // From the socket itself: libdbus keeps the peer's credentials only on a server's side.
    int fd = -1;
    if (connection_ == nullptr || dbusLibrary()->unixFd(connection_, &fd) == 0) {
        return std::nullopt;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
        return std::nullopt;
    }
    return static_cast<unsigned long>(peer.pid);
}

Message Connection::call(const Message& message, int timeoutMilliseconds, Error& error) {
    const DBusApi& api = *dbusLibrary();
    Message reply(api.sendAndWait(connection_, message.get(), timeoutMilliseconds, error.get()));
    while (DBusMessage* other = api.popMessage(connection_)) {
        api.messageUnref(other);
    }
    return reply;
}

} // namespace platform::atspi
