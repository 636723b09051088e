// A window's handle as the number the window source and the tab reader pass around (WindowId,
// Automation's windows), and back.
#pragma once

#include <cstdint>
#include <windows.h>

namespace platform::windows {

inline HWND windowHandle(std::uint64_t number) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number));
}

inline std::uint64_t windowNumber(HWND window) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window));
}

} // namespace platform::windows
