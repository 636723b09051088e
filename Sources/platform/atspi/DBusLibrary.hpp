// libdbus, loaded at run time on first use: only a window dump or a browser in front needs the
// accessibility bus, and linking the library would load it into every run of the probe. Only
// its messages are used (built, read, and turned into bytes and back); the connections are the
// probe's own (Connection.hpp).
#pragma once

#include <dbus/dbus.h>
#include <utility>

namespace platform::atspi {

struct DBusApi {
    decltype(&dbus_error_init) errorInit;
    decltype(&dbus_error_free) errorFree;
    decltype(&dbus_error_has_name) errorHasName;
    decltype(&dbus_error_is_set) errorIsSet;
    decltype(&dbus_set_error_const) setErrorConst;
    decltype(&dbus_set_error_from_message) setErrorFromMessage;
    decltype(&dbus_free) free;
    decltype(&dbus_parse_address) parseAddress;
    decltype(&dbus_address_entry_get_method) addressMethod;
    decltype(&dbus_address_entry_get_value) addressValue;
    decltype(&dbus_address_entries_free) addressEntriesFree;
    decltype(&dbus_message_new_method_call) newMethodCall;
    decltype(&dbus_message_append_args) appendArgs;
    decltype(&dbus_message_unref) messageUnref;
    decltype(&dbus_message_get_type) messageType;
    decltype(&dbus_message_set_serial) setSerial;
    decltype(&dbus_message_get_reply_serial) replySerial;
    decltype(&dbus_message_marshal) marshal;
    decltype(&dbus_message_demarshal) demarshal;
    decltype(&dbus_message_demarshal_bytes_needed) bytesNeeded;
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
    [[nodiscard]] bool isSet() const { return dbusLibrary()->errorIsSet(&error_) != 0; }

private:
    DBusError error_{};
};

} // namespace platform::atspi
