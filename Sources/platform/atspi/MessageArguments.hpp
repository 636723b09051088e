// A call's arguments and a reply's first one, as libdbus builds and reads them: what the clients
// of the accessibility bus and of its launcher ask and are told.
#pragma once

#include "DBusLibrary.hpp"

#include <initializer_list>
#include <optional>
#include <string>

namespace platform::atspi {

// One argument of a call: its D-Bus type and the address of its value, as libdbus takes it.
struct Argument {
    int type;
    const void* value;
};

// A method call with its arguments; null when it cannot be built.
Message methodCall(const char* destination, const char* path, const char* interface,
                   const char* method, std::initializer_list<Argument> arguments);

// The first argument of the reply, entered when it is a variant (a property's value).
std::optional<DBusMessageIter> firstArgument(const Message& reply, bool variant);

std::optional<std::string> stringOf(std::optional<DBusMessageIter> iter);

// A number (or a boolean) of the type; absent when the argument has another.
template <typename Number>
std::optional<Number> numberOf(std::optional<DBusMessageIter> iter, int type) {
    if (!iter || dbusLibrary()->iterType(&*iter) != type) {
        return std::nullopt;
    }
    Number value{};
    dbusLibrary()->iterBasic(&*iter, static_cast<void*>(&value));
    return value;
}

} // namespace platform::atspi
