// Functions of a library loaded at run time (dlopen): the libraries only some runs need (libdbus,
// sd-bus, libxcb-res) are bound by name, so the probe links none of them.
#pragma once

#include <dlfcn.h>

namespace platform {

// Binds the function to the library's symbol; false when the library has none of that name.
template <typename Function>
bool bindSymbol(void* library, const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, symbol));
    return function != nullptr;
}

} // namespace platform
