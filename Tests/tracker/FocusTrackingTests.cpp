// Following the frontmost application: status line, focus lines, repeat suppression.
#include "TrackerFixture.hpp"

#include <algorithm>

using namespace probe;
using probe::testing::TrackerTest;

class FocusTracking : public TrackerTest {
protected:
    platform::sim::App& terminal = desktop.addApp(100, "com.apple.Terminal", "Terminal");
    platform::sim::NodePtr shell = desktop.addWindow(terminal, "~ \xE2\x80\x94 zsh");
    platform::sim::App& notes = desktop.addApp(200, "com.apple.Notes", "Notizen");
    platform::sim::NodePtr note = desktop.addWindow(notes, "Einkauf");

    void SetUp() override {
        terminal.element->attributes["AXFocusedWindow"] = shell;
        notes.element->attributes["AXFocusedWindow"] = note;
        desktop.setFrontmost(&terminal);
    }
};

TEST_F(FocusTracking, StartWritesStatusThenTheFrontmostApplication) {
    start();
    ASSERT_EQ(lines(), 2u);
    EXPECT_EQ(withoutTs(0), R"({"accessibility":true,"ts":0,"type":"status","v":1})");
    EXPECT_EQ(withoutTs(1),
              "{\"app\":\"Terminal\",\"bundleId\":\"com.apple.Terminal\",\"pid\":100,"
              "\"title\":\"~ \xE2\x80\x94 zsh\",\"ts\":0,\"type\":\"focus\",\"v\":1}");
    EXPECT_EQ(events()[0].ts, 1718000000000);
    EXPECT_EQ(desktop.callCount("trustCheck prompt"), 0u);
    EXPECT_EQ(desktop.callCount("setMessagingTimeout app:100 0.5"), 1u);
    // The process's default, which also bounds calls on window elements.
    EXPECT_EQ(desktop.callCount("setMessagingTimeout systemWide 0.5"), 1u);
    EXPECT_EQ(desktop.liveTimers(3.0), 0u); // the permission is held: no watch
    EXPECT_TRUE(desktop.err.empty());
}

TEST_F(FocusTracking, PromptFlagReachesTheTrustCheck) {
    start(true);
    EXPECT_EQ(desktop.callCount("trustCheck prompt"), 1u);
}

TEST_F(FocusTracking, UnchangedStateWritesNothing) {
    start();
    desktop.post(shell, "AXTitleChanged");
    desktop.advance(60);
    desktop.post(terminal.element, "AXFocusedWindowChanged");
    EXPECT_EQ(lines(), 2u);
}

TEST_F(FocusTracking, SwitchingAwayAndBackWritesThreeLines) {
    start();
    desktop.activate(notes);
    desktop.activate(terminal);
    const auto written = events();
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[1].pid, 100);
    EXPECT_EQ(written[2].pid, 200);
    EXPECT_EQ(written[2].app, "Notizen");
    EXPECT_EQ(written[2].title, "Einkauf");
    EXPECT_EQ(written[3].pid, 100);
}

TEST_F(FocusTracking, ReactivatingTheCurrentAppReattachesButWritesNothing) {
    start();
    desktop.activate(terminal);
    EXPECT_EQ(lines(), 2u);
    EXPECT_EQ(desktop.callCount("createObserver 100"), 2u);
    EXPECT_EQ(desktop.callCount("removeSource #1"), 1u);
    EXPECT_EQ(desktop.liveObservers(), 1u);
}

TEST_F(FocusTracking, PreviousObserverLeavesTheRunLoopBeforeTheNextIsCreated) {
    start();
    desktop.activate(notes);
    const auto& calls = desktop.calls;
    const auto removed = std::ranges::find(calls, std::string("removeSource #1"));
    const auto created = std::ranges::find(calls, std::string("createObserver 200 #2"));
    ASSERT_NE(removed, calls.end());
    ASSERT_NE(created, calls.end());
    EXPECT_LT(removed, created);
    // Releasing the observer ends its registrations: no call goes to the previous application,
    // which may not answer.
    const auto released = std::ranges::find(calls, std::string("releaseObserver #1"));
    EXPECT_LT(released, created);
    EXPECT_EQ(desktop.callCount("remove #1"), 0u);
    // A late notification from the previous application changes nothing.
    desktop.retitle(shell, std::string("vim"));
    EXPECT_EQ(lines(), 3u);
}

TEST_F(FocusTracking, StatusLineDoesNotBreakRepeatSuppression) {
    desktop.trusted = false;
    start();
    desktop.advance(3); // still untrusted
    desktop.trusted = true;
    terminal.element->attributes.erase("AXFocusedWindow"); // nothing titled at the grant
    desktop.advance(3);
    ASSERT_EQ(lines(), 3u); // status, focus, status
    EXPECT_EQ(events()[2].accessibility, true);
}

TEST_F(FocusTracking, ActivationWithoutApplicationDropsTheCurrentApp) {
    start();
    desktop.activateWithoutApplication();
    EXPECT_EQ(lines(), 2u);
    EXPECT_EQ(desktop.callCount("removeSource #1"), 1u);
    EXPECT_EQ(desktop.liveObservers(), 0u);
    desktop.retitle(shell, std::string("changed")); // no longer observed
    EXPECT_EQ(lines(), 2u);
    desktop.activate(terminal);
    ASSERT_EQ(lines(), 2u + 1u);
    EXPECT_EQ(lastEvent().title, "changed");
}

TEST_F(FocusTracking, NoFrontmostApplicationAtStart) {
    desktop.setFrontmost(nullptr);
    start();
    EXPECT_EQ(lines(), 1u);
    EXPECT_EQ(desktop.callCount("createObserver"), 0u);
    desktop.activate(notes);
    ASSERT_EQ(lines(), 2u);
    EXPECT_EQ(lastEvent().title, "Einkauf");
}

TEST_F(FocusTracking, ApplicationWithoutBundleIdOrName) {
    platform::sim::App& bare = desktop.addApp(300, std::nullopt, std::nullopt);
    start();
    desktop.activate(bare);
    EXPECT_EQ(withoutTs(2), R"({"pid":300,"ts":0,"type":"focus","v":1})");
    EXPECT_TRUE(desktop.createdScriptSources.empty());
}

TEST_F(FocusTracking, ApplicationWithoutPidHasNoPidInTheLine) {
    platform::sim::App& unknown = desktop.addApp(0, std::string("org.example.Viewer"), "Viewer");
    start();
    desktop.activate(unknown);
    EXPECT_EQ(withoutTs(2),
              R"({"app":"Viewer","bundleId":"org.example.Viewer","ts":0,"type":"focus","v":1})");
}

struct TitleCase {
    const char* name;
    std::function<void(platform::sim::NodePtr&)> prepare;
};

class WindowTitle : public FocusTracking, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(WindowTitle, UnreadableTitlesAreLeftOut) {
    GetParam().prepare(shell);
    start();
    ASSERT_EQ(lines(), 2u);
    EXPECT_FALSE(lastEvent().title.has_value());
    EXPECT_EQ(lastEvent().pid, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTitle,
    ::testing::Values(
        TitleCase{"empty",
                  [](platform::sim::NodePtr& w) { w->attributes["AXTitle"] = std::string(); }},
        TitleCase{"missing", [](platform::sim::NodePtr& w) { w->attributes.erase("AXTitle"); }},
        TitleCase{"number", [](platform::sim::NodePtr& w) { w->attributes["AXTitle"] = 42.0; }},
        TitleCase{"timedOut",
                  [](platform::sim::NodePtr& w) { w->failingAttributes.insert("AXTitle"); }},
        TitleCase{"successWithoutValue",
                  [](platform::sim::NodePtr& w) { w->valuelessAttributes.insert("AXTitle"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the desktop gives window ids (every desktop but macOS), two windows of one title are
// two states; where it gives none, one.
class WindowIds : public FocusTracking, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowIds, TellWindowsOfOneTitleApart) {
    const bool withIds = GetParam();
    const auto twin = desktop.addWindow(terminal, "~ \xE2\x80\x94 zsh");
    if (withIds) {
        shell->windowId = "41";
        twin->windowId = "42";
    }
    start();
    desktop.focusWindow(terminal, twin);
    const auto written = events();
    ASSERT_EQ(written.size(), withIds ? 3u : 2u);
    EXPECT_EQ(written[1].windowId, withIds ? std::optional<std::string>("41") : std::nullopt);
    if (withIds) {
        EXPECT_EQ(written[2].windowId, "42");
        EXPECT_EQ(written[2].title, written[1].title);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowIds, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "given" : "none");
});

TEST_F(FocusTracking, FocusedWindowThatIsNoElementGivesNoTitle) {
    terminal.element->attributes["AXFocusedWindow"] = std::string("not an element");
    start();
    EXPECT_FALSE(lastEvent().title.has_value());
    EXPECT_EQ(desktop.callCount("add #1 window"), 0u); // no title registration either
}

TEST_F(FocusTracking, OneShotWritesStatusAndFocusAndStartsNothing) {
    snapshot();
    ASSERT_EQ(lines(), 2u);
    EXPECT_EQ(lastEvent().title, "~ \xE2\x80\x94 zsh");
    EXPECT_EQ(desktop.callCount("addActivationObserver"), 0u);
    EXPECT_EQ(desktop.callCount("createObserver"), 0u);
    EXPECT_EQ(desktop.callCount("setMessagingTimeout app:100 0.5"), 1u);
}

TEST_F(FocusTracking, OneShotWithoutFrontmostApplicationWritesOnlyStatus) {
    desktop.setFrontmost(nullptr);
    snapshot();
    EXPECT_EQ(lines(), 1u);
}

TEST_F(FocusTracking, UntrustedRunHasNoTitlesAndNoObserver) {
    desktop.trusted = false;
    start();
    desktop.activate(notes);
    const auto written = events();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].accessibility, false);
    EXPECT_FALSE(written[1].title.has_value());
    EXPECT_EQ(written[2].bundleId, "com.apple.Notes");
    EXPECT_FALSE(written[2].title.has_value());
    EXPECT_EQ(desktop.callCount("createObserver"), 0u);
    EXPECT_EQ(desktop.callCount("read"), 0u);
}

TEST_F(FocusTracking, DestroyedProbeIgnoresActivations) {
    start();
    probe.reset();
    EXPECT_EQ(desktop.liveObservers(), 0u);
    desktop.activate(notes);
    EXPECT_EQ(lines(), 2u);
}
