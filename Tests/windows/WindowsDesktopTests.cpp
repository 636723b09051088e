// The Windows desktop's own parts, on windows of this test process (under Wine or Windows):
// the identity rules and the title reads.
#include "ApplicationIdentity.hpp"
#include "ProbeCore/WideText.hpp"
#include "WinEventSource.hpp"
#include "WinPresence.hpp"
#include "WindowNumbers.hpp"

#include <gtest/gtest.h>
#include <utility>
#include <windows.h>

namespace {

using platform::windows::ApplicationIdentity;
using platform::windows::executableStem;

TEST(LastInput, AgeSurvivesTheTickCountsWrap) {
    using platform::windows::secondsSinceLastInput;
    EXPECT_DOUBLE_EQ(secondsSinceLastInput(5'000, 2'000), 3.0);
    EXPECT_DOUBLE_EQ(secondsSinceLastInput(1'000, 0xFFFFFC18U), 2.0); // 49.7 days in
    EXPECT_DOUBLE_EQ(secondsSinceLastInput(7, 7), 0.0);
}

TEST(ExecutableStem, DropsTheFolderAndOnlyAFinalExe) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\Program Files\Mozilla Firefox\firefox.exe)", "firefox"},
        {R"(Z:\w\Tool.EXE)", "Tool"},
        {"C:/forward/slashes.exe", "slashes"},
        {R"(C:\tools\run.exe.bak)", "run.exe.bak"},
        {"notepad", "notepad"},
        {".exe", ".exe"},
        {R"(C:\folder\)", ""},
    };
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(executableStem(path), stem) << path;
    }
}

// A top-level window of this process, destroyed at the end of the test.
class OwnWindow : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"OrvelDesktopTest";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, L"OrvelDesktopTest", probe::wide("Grüße \U0001F600").c_str(),
                                  WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }

    platform::WindowId id() const { return platform::windows::windowNumber(window_); }

    HWND window_ = nullptr;
};

TEST_F(OwnWindow, IdentityIsTheExecutablesPathAndItsStem) {
    ApplicationIdentity identity;
    const auto application = identity.ofWindow(window_);
    EXPECT_EQ(application.processIdentifier, static_cast<int>(GetCurrentProcessId()));
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ASSERT_TRUE(application.bundleIdentifier.has_value());
    EXPECT_EQ(CompareStringOrdinal(probe::wide(*application.bundleIdentifier).c_str(), -1, path,
                                   static_cast<int>(length), TRUE),
              CSTR_EQUAL);
    EXPECT_EQ(application.localizedName, "windows-desktop-tests");
    EXPECT_EQ(application.executable, application.bundleIdentifier); // not a packaged app
    // Asked again, the same answer (from what it keeps per process).
    const auto again = identity.ofWindow(window_);
    EXPECT_EQ(again.bundleIdentifier, application.bundleIdentifier);
}

TEST_F(OwnWindow, AWindowThatIsGoneHasNoApplication) {
    DestroyWindow(window_);
    const HWND gone = std::exchange(window_, nullptr);
    ApplicationIdentity identity;
    const auto application = identity.ofWindow(gone);
    EXPECT_EQ(application.processIdentifier, 0);
    EXPECT_FALSE(application.bundleIdentifier.has_value());
}

TEST_F(OwnWindow, TitlesAreReadInUtf8UntilTheWindowIsGone) {
    auto source = platform::windows::WinEventSource::connect(false);
    ASSERT_NE(source, nullptr);
    const auto read = source->read(id());
    EXPECT_FALSE(read.windowGone);
    EXPECT_EQ(read.title, "Grüße \U0001F600");
    // The id is the window handle's, as the line shows it.
    EXPECT_EQ(read.windowId, std::to_string(reinterpret_cast<std::uintptr_t>(window_)));

    SetWindowTextW(window_, L"");
    EXPECT_EQ(source->read(id()).title, "");

    // Longer than the first buffer, and exactly as long as the second: read whole.
    for (const std::size_t length : {std::size_t{1000}, std::size_t{511}}) {
        const std::string longTitle = std::string(length - 4, 'x') + "Ende";
        SetWindowTextW(window_, probe::wide(longTitle).c_str());
        EXPECT_EQ(source->read(id()).title, longTitle) << length;
    }

    const platform::WindowId before = id();
    DestroyWindow(std::exchange(window_, nullptr));
    EXPECT_TRUE(source->read(before).windowGone);
}

// Name changes are hooked in the window's own process, except for a console window: conhost
// sets its title, while the system names the console's client as its owner.
TEST_F(OwnWindow, NameChangesOfAConsoleWindowAreHookedInEveryProcess) {
    EXPECT_EQ(platform::windows::processToHook(window_), GetCurrentProcessId());

    WNDCLASSW consoleClass{};
    consoleClass.lpfnWndProc = &DefWindowProcW;
    consoleClass.hInstance = GetModuleHandleW(nullptr);
    consoleClass.lpszClassName = L"ConsoleWindowClass";
    RegisterClassW(&consoleClass);
    HWND console = CreateWindowExW(0, L"ConsoleWindowClass", L"C:\\Windows\\system32\\cmd.exe",
                                   WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(platform::windows::processToHook(console), 0u);
    DestroyWindow(console);
}

} // namespace
