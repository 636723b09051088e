// What the session's environment names, for the desktops that look at it.
#pragma once

#include <cstdlib>

namespace platform {

// The session names it: the variable is set and not empty.
inline bool environmentNames(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace platform
