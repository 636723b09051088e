// The least a Windows focus listener can do, to measure the probe's Windows source against: an
// out-of-context WinEvent hook on the foreground change, and per event the foreground window's
// title, written at once. No identity, no JSON, no writer thread.
#include <string>
#include <windows.h>

namespace {

void CALLBACK onForeground(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
    HWND window = GetForegroundWindow();
    wchar_t title[512] = {};
    const int length = GetWindowTextW(window, title, 512);
    char line[2048];
    int size =
        WideCharToMultiByte(CP_UTF8, 0, title, length, line, sizeof line - 1, nullptr, nullptr);
    line[size++] = '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(size), &written, nullptr);
}

} // namespace

int wmain() {
    if (SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, &onForeground, 0,
                        0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS) == nullptr) {
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
