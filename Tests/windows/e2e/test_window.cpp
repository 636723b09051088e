// A scriptable Windows program for the end-to-end tests under Wine, in two roles.
//
// As an application (no argument): one process that owns several top-level windows, so that
// windows of one application can be switched. Commands on standard input, one per line, in
// UTF-8 ("\n" in a title stands for a line feed):
//   window ID TITLE   create and show a window; answers "window ID HWND"
//   title ID TITLE    set its title (SetWindowTextW); answers "done ID"
//   close ID          destroy it; answers "closed ID"
//
// As the controller (--controller): brings windows of other processes to the front, as a
// user's click would, with SetForegroundWindow.
//   focus HWND        answers "focused HWND" once the window is in front, or "failed HWND"
//   focus-timed HWND  the same, answering "called SECONDS": the wall clock (Unix seconds) just
//                     before the call, for measuring how long a line takes to follow
//   flood COUNT HWND...  COUNT calls round the windows, as fast as they go; answers "done"
//   foreground        answers "foreground HWND TITLE" ("foreground 0" when none)
//   input             the pointer moves by a pixel (SendInput), as a user's hand would;
//                     answers "moved"
#include "ProbeCore/WideText.hpp"
#include "TitleEscapes.hpp"

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

using probe::narrow;
using probe::wide;
using probe::testing::unescape;

// Answers leave at once: the tests wait for them.
void answer(const std::string& line) {
    const std::string bytes = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

std::string hwndText(HWND window) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(window));
}

HWND hwndOf(const std::string& text) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(text)));
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

// Standard input is read on a thread of its own; the commands run on the window thread,
// which owns the windows.
struct Commands {
    std::mutex mutex;
    std::deque<std::string> lines;
    bool ended = false;
};

void readCommands(Commands& commands, DWORD windowThread) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::lock_guard lock(commands.mutex);
        commands.lines.push_back(line);
        PostThreadMessageW(windowThread, WM_APP, 0, 0);
    }
    std::lock_guard lock(commands.mutex);
    commands.ended = true;
    PostThreadMessageW(windowThread, WM_APP, 0, 0);
}

int application() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"OrvelTestWindow";
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    RegisterClassW(&windowClass);

    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, before posts
    Commands commands;
    std::thread reader(readCommands, std::ref(commands), GetCurrentThreadId());
    reader.detach();

    std::map<std::string, HWND> windows;
    int placed = 0;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message != WM_APP || message.hwnd != nullptr) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            continue;
        }
        std::deque<std::string> lines;
        bool ended = false;
        {
            std::lock_guard lock(commands.mutex);
            lines.swap(commands.lines);
            ended = commands.ended;
        }
        for (const std::string& line : lines) {
            std::istringstream words(line);
            std::string verb;
            std::string id;
            words >> verb >> id;
            std::string rest;
            std::getline(words >> std::ws, rest);
            const std::wstring title = wide(unescape(rest));
            if (verb == "window") {
                const int offset = 40 * (placed++ % 8);
                HWND window = CreateWindowExW(0, L"OrvelTestWindow", title.c_str(),
                                              WS_OVERLAPPEDWINDOW, 60 + offset, 60 + offset, 400,
                                              300, nullptr, nullptr, instance, nullptr);
                windows[id] = window;
                ShowWindow(window, SW_SHOWNORMAL);
                UpdateWindow(window);
                answer("window " + id + " " + hwndText(window));
            } else if (verb == "title") {
                SetWindowTextW(windows[id], title.c_str());
                answer("done " + id);
            } else if (verb == "close") {
                DestroyWindow(windows[id]);
                windows.erase(id);
                answer("closed " + id);
            } else {
                answer("unknown " + verb);
            }
        }
        if (ended) {
            return 0;
        }
    }
    return 0;
}

double unixSeconds() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const auto ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32U) |
                       now.dwLowDateTime; // 100 ns since 1601
    constexpr unsigned long long unixEpoch = 116444736000000000ULL;
    return static_cast<double>(ticks - unixEpoch) / 1e7;
}

std::string titleOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

int controller() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "focus" || verb == "focus-timed") {
            std::string target;
            words >> target;
            HWND window = hwndOf(target);
            const double called = unixSeconds();
            SetForegroundWindow(window);
            // The switch completes asynchronously: wait until it shows.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (GetForegroundWindow() != window && std::chrono::steady_clock::now() < deadline) {
                Sleep(2);
            }
            if (verb == "focus-timed") {
                char text[64];
                (void)std::snprintf(text, sizeof text, "called %.6f", called);
                answer(text);
            } else {
                answer((GetForegroundWindow() == window ? "focused " : "failed ") + target);
            }
        } else if (verb == "flood") {
            int count = 0;
            words >> count;
            std::vector<HWND> targets;
            std::string target;
            while (words >> target) {
                targets.push_back(hwndOf(target));
            }
            for (int i = 0; i < count && !targets.empty(); ++i) {
                SetForegroundWindow(targets[static_cast<std::size_t>(i) % targets.size()]);
            }
            answer("done");
        } else if (verb == "input") {
            INPUT input{};
            input.type = INPUT_MOUSE;
            input.mi.dx = 1;
            input.mi.dy = 1;
            input.mi.dwFlags = MOUSEEVENTF_MOVE;
            answer(SendInput(1, &input, sizeof input) == 1 ? "moved" : "failed");
        } else if (verb == "foreground") {
            HWND window = GetForegroundWindow();
            answer(window == nullptr ? "foreground 0"
                                     : "foreground " + hwndText(window) + " " + titleOf(window));
        } else {
            answer("unknown " + verb);
        }
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 1 && std::wstring(argv[1]) == L"--controller") {
        return controller();
    }
    return application();
}
