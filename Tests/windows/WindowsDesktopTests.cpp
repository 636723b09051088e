// The Windows desktop's own parts, on windows of this test process (under Wine or Windows):
// the identity rules, the title reads, which events are hooked, the idle and lock rules, and the
// reading of a browser's Local State.
#include "ApplicationIdentity.hpp"
#include "BrowserProfiles.hpp"
#include "LockWatch.hpp"
#include "ProbeCore/WideText.hpp"
#include "WinEventSource.hpp"
#include "WinPresence.hpp"
#include "WindowNumbers.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

using platform::windows::ApplicationIdentity;
using platform::windows::executableStem;

// The tick count wraps after 49.7 days; a stamp ahead of the clock (SendInput's own time) is
// input just now, not 49 days ago.
TEST(LastInput, AgeSurvivesTheWrapAndAStampAheadOfTheClock) {
    using platform::windows::secondsSinceLastInput;
    const std::tuple<DWORD, DWORD, double> cases[] = {
        {5'000, 2'000, 3.0},
        {1'000, 0xFFFFFC18U, 2.0}, // 49.7 days in
        {7, 7, 0.0},
        {1'000, 1'500, 0.0},       // half a second ahead
        {0xFFFFFF00U, 0x10U, 0.0}, // ahead, across the wrap
        {0x7FFFFFFFU, 0, 2147483.647},
    };
    for (const auto& [now, last, age] : cases) {
        EXPECT_DOUBLE_EQ(secondsSinceLastInput(now, last), age) << now << " " << last;
    }
}

// A stamp is dated when first seen and ages with the clock while it stays: a long idleness
// outlasts the tick count's wrap, a stamp that cannot be read changes nothing, and a new stamp
// ahead of the clock is input just now.
TEST(LastInput, AStampAgesWithTheClockWhileItStays) {
    platform::windows::LastInput last;
    constexpr double day = 86'400.0;
    const std::tuple<double, std::optional<DWORD>, DWORD, double> steps[] = {
        {100.0, std::nullopt, 0, 0.0},                     // nothing read yet: not idle
        {100.0, 1'000, 4'000, 3.0},                        // first seen, three seconds old
        {110.0, std::nullopt, 14'000, 13.0},               // unreadable for a moment
        {100.0 + 50 * day, 1'000, 0x2000, 50 * day + 3.0}, // the ticks wrapped meanwhile
        {110.0 + 50 * day, 0x9000, 0x3000, 0.0},           // a new stamp ahead of the clock
        {115.0 + 50 * day, 0x9000, 0x4388, 5.0},
    };
    for (const auto& [now, stamp, ticks, age] : steps) {
        EXPECT_DOUBLE_EQ(last.age(now, stamp, ticks), age) << now;
    }
}

// WTSINFOEX_LEVEL1's SessionFlags: 0 locked, 1 unlocked, anything else (WTS_SESSIONSTATE_UNKNOWN)
// not said; before Windows 8 the flags are reversed, and nothing is taken from them.
TEST(SessionFlags, TheDocumentedMeaningFromWindows8On) {
    using platform::windows::lockedFromSessionFlags;
    const std::tuple<LONG, bool, std::optional<bool>> cases[] = {
        {0, true, true},         {1, true, false},         {-1, true, std::nullopt},
        {2, true, std::nullopt}, {0, false, std::nullopt}, {1, false, std::nullopt},
    };
    for (const auto& [flags, windows8, locked] : cases) {
        EXPECT_EQ(lockedFromSessionFlags(flags, windows8), locked) << flags << " " << windows8;
    }
}

// A main loop whose timers fire when the test says.
class ManualLoop final : public platform::MainLoop {
public:
    struct Entry {
        std::function<void()> tick;
        bool live = true;
    };
    class ManualTimer final : public platform::Timer {
    public:
        explicit ManualTimer(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        ~ManualTimer() override { invalidate(); }
        void invalidate() override { entry_->live = false; }

    private:
        std::shared_ptr<Entry> entry_;
    };

    std::unique_ptr<platform::Timer> scheduleRepeatingTimer(double,
                                                            std::function<void()> tick) override {
        entries_.push_back(std::make_shared<Entry>(Entry{std::move(tick)}));
        return std::make_unique<ManualTimer>(entries_.back());
    }
    void postToMainThread(std::function<void()>) override {}
    void run() override {}
    double now() override { return 0.0; }

    // Every live timer fires once.
    void fire() {
        const auto entries = entries_;
        for (const auto& entry : entries) {
            if (entry->live) {
                entry->tick();
            }
        }
    }
    std::size_t liveTimers() const {
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->live; }));
    }

private:
    std::vector<std::shared_ptr<Entry>> entries_;
};

// The lock watch at log-on: the notifications may not be had yet, and the first state may be
// unknown. Neither ends it.
class LockWatchTest : public ::testing::Test {
protected:
    using LockWatch = platform::windows::LockWatch;

    ManualLoop loop;
    int failedRegistrations = 0;             // how many registrations fail before one succeeds
    std::vector<std::optional<bool>> states; // what each read answers, then the last again
    int registrations = 0;
    int reads = 0;
    std::vector<std::optional<bool>> said;

    std::unique_ptr<LockWatch> start() {
        LockWatch::Calls calls{
            .registerForChanges = [this] { return ++registrations > failedRegistrations; },
            .readState =
                [this] {
                    const auto index = std::min<std::size_t>(reads++, states.size() - 1);
                    return states[index];
                },
        };
        auto watch = std::make_unique<LockWatch>(
            loop, std::move(calls), [this](std::optional<bool> locked) { said.push_back(locked); });
        watch->start();
        return watch;
    }
};

TEST_F(LockWatchTest, ARegistrationThatFailsAtFirstIsTriedAgain) {
    failedRegistrations = 3;
    states = {false};
    const auto watch = start();
    EXPECT_TRUE(said.empty());
    for (int i = 0; i < 3; ++i) {
        loop.fire();
    }
    EXPECT_EQ(registrations, 4);
    EXPECT_EQ(said, std::vector<std::optional<bool>>{false});
    EXPECT_EQ(loop.liveTimers(), 0u);
}

TEST_F(LockWatchTest, NoRegistrationForHalfAMinuteSaysOnceThatTheLockCannotBeTold) {
    failedRegistrations = 1000;
    states = {false};
    const auto watch = start();
    for (int i = 0; i < 100; ++i) {
        loop.fire();
    }
    EXPECT_EQ(registrations, LockWatch::maxAttempts);
    EXPECT_GE((LockWatch::maxAttempts - 1) * LockWatch::retrySeconds, 29.0);
    EXPECT_EQ(said, std::vector<std::optional<bool>>{std::nullopt});
    EXPECT_EQ(reads, 0); // a state read before registering could miss a change between
    EXPECT_FALSE(watch->registered());
}

TEST_F(LockWatchTest, AnUnknownFirstStateIsNotSaidAndTheFirstChangeSaysIt) {
    states = {std::nullopt};
    const auto watch = start();
    for (int i = 0; i < 100; ++i) {
        loop.fire();
    }
    EXPECT_TRUE(said.empty()); // not "cannot tell": the notifications will tell
    EXPECT_EQ(loop.liveTimers(), 0u);
    watch->changed(true);
    watch->changed(false);
    EXPECT_EQ(said, (std::vector<std::optional<bool>>{true, false}));
}

TEST_F(LockWatchTest, AStateKnownLaterIsSaidOnce) {
    states = {std::nullopt, std::nullopt, true};
    const auto watch = start();
    loop.fire();
    EXPECT_TRUE(said.empty());
    loop.fire();
    loop.fire();
    EXPECT_EQ(said, std::vector<std::optional<bool>>{true});
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(loop.liveTimers(), 0u);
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

// A Local State held without sharing while it is asked for (the browser writing it, an
// antivirus scan) gives no names then, and its names once it is free, though it has not changed
// meanwhile. The browser is Chrome Canary, which keeps its Local State under %LOCALAPPDATA%.
TEST(LocalStateProfiles, AFileThatCouldNotBeReadIsReadAgain) {
    std::array<wchar_t, MAX_PATH> temp{};
    ASSERT_GT(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()), 0u);
    const std::wstring local =
        std::wstring(temp.data()) + L"orvel-local-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring folders[] = {local, local + L"\\Google", local + L"\\Google\\Chrome SxS",
                                    local + L"\\Google\\Chrome SxS\\User Data"};
    for (const std::wstring& folder : folders) {
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) != FALSE ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
    }
    const std::wstring file = folders[3] + L"\\Local State";
    std::ofstream(file.c_str())
        << R"({"profile": {"info_cache": {"Default": {"name": "Arbeit"}}}})";
    ASSERT_NE(SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str()), FALSE);
    const std::string chrome =
        probe::narrow(local) + R"(\Google\Chrome SxS\Application\chrome.exe)";
    const auto profiles = platform::windows::makeLocalStateProfiles();

    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(profiles->names(chrome).empty());
    CloseHandle(held);
    EXPECT_EQ(profiles->names(chrome), std::vector<std::string>{"Arbeit"});

    DeleteFileW(file.c_str());
    for (auto folder = std::rbegin(folders); folder != std::rend(folders); ++folder) {
        RemoveDirectoryW(folder->c_str());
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
// sets its title, while the system names the console's client as its owner. Then only name
// changes are hooked, since the destruction of every window of every process would wake the
// probe too.
TEST_F(OwnWindow, AConsoleWindowsNameChangesAloneAreHookedInEveryProcess) {
    using platform::windows::FollowedEvent;
    const DWORD self = GetCurrentProcessId();
    EXPECT_EQ(platform::windows::eventsToFollow(window_),
              (std::vector<FollowedEvent>{{EVENT_OBJECT_DESTROY, self},
                                          {EVENT_OBJECT_NAMECHANGE, self}}));

    WNDCLASSW consoleClass{};
    consoleClass.lpfnWndProc = &DefWindowProcW;
    consoleClass.hInstance = GetModuleHandleW(nullptr);
    consoleClass.lpszClassName = L"ConsoleWindowClass";
    RegisterClassW(&consoleClass);
    HWND console = CreateWindowExW(0, L"ConsoleWindowClass", L"C:\\Windows\\system32\\cmd.exe",
                                   WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(platform::windows::eventsToFollow(console),
              (std::vector<FollowedEvent>{{EVENT_OBJECT_NAMECHANGE, 0}}));
    DestroyWindow(console);
    // A window gone before its events are hooked: none, rather than every process's.
    EXPECT_TRUE(platform::windows::eventsToFollow(console).empty());
}

} // namespace
