// A window's handle as the number the window source and the tab reader pass around (WindowId,
// Automation's windows), and back; and the process that owns a window.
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

// The process that owns the window itself (for a packaged application's frame, the frame's);
// 0 when the window is gone.
inline DWORD windowOwner(HWND window) {
    DWORD pid = 0;
    if (GetWindowThreadProcessId(window, &pid) == 0) {
        return 0;
    }
    return pid;
}

} // namespace platform::windows
