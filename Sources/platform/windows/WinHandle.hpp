// A kernel handle owned by one holder and closed when it goes.
#pragma once

#include <memory>
#include <windows.h>

namespace platform::windows {

struct HandleClose {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// Null is "no handle"; OpenProcess and CreateEvent say failure with null.
using Handle = std::unique_ptr<void, HandleClose>;

} // namespace platform::windows
