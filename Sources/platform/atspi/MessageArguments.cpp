#include "MessageArguments.hpp"

namespace platform::atspi {

Message methodCall(const char* destination, const char* path, const char* interface,
                   const char* method, std::initializer_list<Argument> arguments) {
    const DBusApi& api = *dbusLibrary();
    Message ask(api.newMethodCall(destination, path, interface, method));
    if (!ask) {
        return Message();
    }
    for (const Argument& argument : arguments) {
        if (api.appendArgs(ask.get(), argument.type, argument.value, DBUS_TYPE_INVALID) == 0) {
            return Message();
        }
    }
    return ask;
}

std::optional<DBusMessageIter> firstArgument(const Message& reply, bool variant) {
    const DBusApi& api = *dbusLibrary();
    DBusMessageIter iter;
    if (!reply || api.iterInit(reply.get(), &iter) == 0) {
        return std::nullopt;
    }
    if (!variant) {
        return iter;
    }
    if (api.iterType(&iter) != DBUS_TYPE_VARIANT) {
        return std::nullopt;
    }
    DBusMessageIter value;
    api.iterRecurse(&iter, &value);
    return value;
}

std::optional<std::string> stringOf(std::optional<DBusMessageIter> iter) {
    if (!iter || dbusLibrary()->iterType(&*iter) != DBUS_TYPE_STRING) {
        return std::nullopt;
    }
    const char* value = nullptr;
    dbusLibrary()->iterBasic(&*iter, static_cast<void*>(&value));
    return std::string(value != nullptr ? value : "");
}

} // namespace platform::atspi
