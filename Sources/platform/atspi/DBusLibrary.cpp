#include "DBusLibrary.hpp"

#include "posix/RuntimeSymbols.hpp"

#include <dlfcn.h>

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
            bindSymbol(dbus, "dbus_error_is_set", bound.errorIsSet) &&
            bindSymbol(dbus, "dbus_set_error_const", bound.setErrorConst) &&
            bindSymbol(dbus, "dbus_set_error_from_message", bound.setErrorFromMessage) &&
            bindSymbol(dbus, "dbus_free", bound.free) &&
            bindSymbol(dbus, "dbus_parse_address", bound.parseAddress) &&
            bindSymbol(dbus, "dbus_address_entry_get_method", bound.addressMethod) &&
            bindSymbol(dbus, "dbus_address_entry_get_value", bound.addressValue) &&
            bindSymbol(dbus, "dbus_address_entries_free", bound.addressEntriesFree) &&
            bindSymbol(dbus, "dbus_message_new_method_call", bound.newMethodCall) &&
            bindSymbol(dbus, "dbus_message_append_args", bound.appendArgs) &&
            bindSymbol(dbus, "dbus_message_unref", bound.messageUnref) &&
            bindSymbol(dbus, "dbus_message_get_type", bound.messageType) &&
            bindSymbol(dbus, "dbus_message_set_serial", bound.setSerial) &&
            bindSymbol(dbus, "dbus_message_get_reply_serial", bound.replySerial) &&
            bindSymbol(dbus, "dbus_message_marshal", bound.marshal) &&
            bindSymbol(dbus, "dbus_message_demarshal", bound.demarshal) &&
            bindSymbol(dbus, "dbus_message_demarshal_bytes_needed", bound.bytesNeeded) &&
            bindSymbol(dbus, "dbus_message_iter_init", bound.iterInit) &&
            bindSymbol(dbus, "dbus_message_iter_get_arg_type", bound.iterType) &&
            bindSymbol(dbus, "dbus_message_iter_recurse", bound.iterRecurse) &&
            bindSymbol(dbus, "dbus_message_iter_get_basic", bound.iterBasic) &&
            bindSymbol(dbus, "dbus_message_iter_next", bound.iterNext);
        return ok ? &bound : nullptr;
    }();
    return api;
}

} // namespace platform::atspi
