#include "AccessibilitySwitch.hpp"

#include "posix/RuntimeSymbols.hpp"

#include <dbus/dbus.h>
#include <dlfcn.h>

namespace platform::atspi {
namespace {

struct DBusApi {
    decltype(&dbus_error_init) errorInit;
    decltype(&dbus_error_free) errorFree;
    decltype(&dbus_bus_get) busGet;
    decltype(&dbus_message_new_method_call) newMethodCall;
    decltype(&dbus_message_append_args) appendArgs;
    decltype(&dbus_connection_send_with_reply_and_block) sendAndWait;
    decltype(&dbus_message_unref) messageUnref;
    decltype(&dbus_message_iter_init) iterInit;
    decltype(&dbus_message_iter_get_arg_type) iterType;
    decltype(&dbus_message_iter_recurse) iterRecurse;
    decltype(&dbus_message_iter_get_basic) iterBasic;
};

const DBusApi* library() {
    static const DBusApi* const api = []() -> const DBusApi* {
        void* dbus = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (dbus == nullptr) {
            return nullptr;
        }
        static DBusApi bound{};
        const bool ok =
            bindSymbol(dbus, "dbus_error_init", bound.errorInit) &&
            bindSymbol(dbus, "dbus_error_free", bound.errorFree) &&
            bindSymbol(dbus, "dbus_bus_get", bound.busGet) &&
            bindSymbol(dbus, "dbus_message_new_method_call", bound.newMethodCall) &&
            bindSymbol(dbus, "dbus_message_append_args", bound.appendArgs) &&
            bindSymbol(dbus, "dbus_connection_send_with_reply_and_block", bound.sendAndWait) &&
            bindSymbol(dbus, "dbus_message_unref", bound.messageUnref) &&
            bindSymbol(dbus, "dbus_message_iter_init", bound.iterInit) &&
            bindSymbol(dbus, "dbus_message_iter_get_arg_type", bound.iterType) &&
            bindSymbol(dbus, "dbus_message_iter_recurse", bound.iterRecurse) &&
            bindSymbol(dbus, "dbus_message_iter_get_basic", bound.iterBasic);
        return ok ? &bound : nullptr;
    }();
    return api;
}

constexpr int answerMilliseconds = 250;

} // namespace

std::optional<bool> accessibilitySwitchedOff() {
    const DBusApi* api = library();
    if (api == nullptr) {
        return std::nullopt;
    }
    DBusError error;
    api->errorInit(&error);
    // The shared connection, which the AT-SPI library uses too: never closed here.
    DBusConnection* bus = api->busGet(DBUS_BUS_SESSION, &error);
    if (bus == nullptr) {
        api->errorFree(&error);
        return std::nullopt;
    }
    DBusMessage* call = api->newMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                           "org.freedesktop.DBus.Properties", "Get");
    if (call == nullptr) {
        return std::nullopt;
    }
    const char* interface = "org.a11y.Status";
    const char* property = "IsEnabled";
    std::optional<bool> off;
    if (api->appendArgs(call, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                        DBUS_TYPE_INVALID) != 0) {
        DBusMessage* reply = api->sendAndWait(bus, call, answerMilliseconds, &error);
        DBusMessageIter answer;
        DBusMessageIter value;
        if (reply != nullptr && api->iterInit(reply, &answer) != 0 &&
            api->iterType(&answer) == DBUS_TYPE_VARIANT) {
            api->iterRecurse(&answer, &value);
            if (api->iterType(&value) == DBUS_TYPE_BOOLEAN) {
                dbus_bool_t enabled = 0;
                api->iterBasic(&value, &enabled);
                off = enabled == 0;
            }
        }
        if (reply != nullptr) {
            api->messageUnref(reply);
        }
    }
    api->messageUnref(call);
    api->errorFree(&error);
    return off;
}

} // namespace platform::atspi
