// Window switches and retitles inside the frontmost application.
#include "TrackerFixture.hpp"

using namespace probe;
using probe::testing::TrackerTest;

class WindowObservation : public TrackerTest {
protected:
    platform::sim::App& editor = desktop.addApp(400, "com.example.Editor", "Editor");
    platform::sim::NodePtr first = desktop.addWindow(editor, "a.txt");
    platform::sim::NodePtr second = desktop.addWindow(editor, "b.txt");

    void SetUp() override {
        editor.element->attributes["AXFocusedWindow"] = first;
        desktop.setFrontmost(&editor);
        start();
    }
};

TEST_F(WindowObservation, RegistersOnAppAndFocusedWindow) {
    for (const char* call : {"createObserver 400 #1", "add #1 app:400 AXFocusedWindowChanged",
                             "add #1 app:400 AXMainWindowChanged", "addSource #1",
                             "add #1 window:a.txt AXTitleChanged"}) {
        EXPECT_EQ(desktop.callCount(call), 1u) << call;
    }
}

TEST_F(WindowObservation, RetitleWritesTheNewTitle) {
    desktop.retitle(first, std::string("a.txt \xE2\x80\xA2 edited"));
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().title, "a.txt \xE2\x80\xA2 edited");
}

TEST_F(WindowObservation, WindowSwitchWritesOneLineForBothNotifications) {
    desktop.focusWindow(editor, second); // AXFocusedWindowChanged and AXMainWindowChanged
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().title, "b.txt");
    EXPECT_EQ(desktop.callCount("add #1 window:b.txt AXTitleChanged"), 2u);
    EXPECT_EQ(desktop.callCount("remove #1 window:a.txt AXTitleChanged"), 1u);
}

TEST_F(WindowObservation, PreviousWindowRetitledAfterSwitchWritesNothing) {
    desktop.focusWindow(editor, second, false);
    desktop.retitle(first, std::string("a.txt renamed"));
    EXPECT_EQ(lines(), 3u);
    desktop.retitle(second, std::string("b.txt renamed"));
    ASSERT_EQ(lines(), 4u);
    EXPECT_EQ(lastEvent().title, "b.txt renamed");
}

TEST_F(WindowObservation, TitleBecomingEmptyDropsTheKey) {
    desktop.retitle(first, std::string());
    ASSERT_EQ(lines(), 3u);
    EXPECT_FALSE(lastEvent().title.has_value());
}

TEST_F(WindowObservation, CanonicallyEquivalentRetitleWritesNothing) {
    desktop.retitle(first, std::string("caf\xC3\xA9"));
    desktop.retitle(first, std::string("cafe\xCC\x81"));
    EXPECT_EQ(lines(), 3u);
}

TEST_F(WindowObservation, TitleChangeThatFailsToReadDropsTheTitle) {
    first->failingAttributes.insert("AXTitle");
    desktop.post(first, "AXTitleChanged");
    ASSERT_EQ(lines(), 3u);
    EXPECT_FALSE(lastEvent().title.has_value());
}

class WindowlessApp : public TrackerTest {
protected:
    platform::sim::App& app = desktop.addApp(500, "com.example.Empty", "Empty");
};

TEST_F(WindowlessApp, GainsATitleWhenAWindowIsFocused) {
    desktop.setFrontmost(&app);
    start();
    ASSERT_EQ(lines(), 2u);
    EXPECT_FALSE(lastEvent().title.has_value());
    EXPECT_EQ(desktop.callCount("add #1 window"), 0u);

    const platform::sim::NodePtr window = desktop.addWindow(app, "Neu");
    desktop.focusWindow(app, window, false);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().title, "Neu");
    desktop.retitle(window, std::string("Neu 2"));
    EXPECT_EQ(lastEvent().title, "Neu 2");

    desktop.focusWindow(app, nullptr, false); // last window closed
    ASSERT_EQ(lines(), 5u);
    EXPECT_FALSE(lastEvent().title.has_value());
}

TEST_F(WindowlessApp, ObserverCreationFailureKeepsTitleButLosesUpdates) {
    const platform::sim::NodePtr window = desktop.addWindow(app, "Fenster");
    app.element->attributes["AXFocusedWindow"] = window;
    desktop.failObserverCreation = true;
    desktop.setFrontmost(&app);
    start();
    ASSERT_EQ(lines(), 2u);
    EXPECT_EQ(lastEvent().title, "Fenster");
    desktop.retitle(window, std::string("Anders"));
    EXPECT_EQ(lines(), 2u);
    EXPECT_TRUE(desktop.err.empty());
    EXPECT_EQ(desktop.callCount("addSource"), 0u);
}

// An application launched into the foreground refuses registration for a moment ("cannot
// complete"), and its focused window cannot be read yet.
class LaunchingApp : public TrackerTest {
protected:
    platform::sim::App& app = desktop.addApp(600, "com.example.Launching", "Launching");
    platform::sim::NodePtr window = desktop.addWindow(app, "Willkommen");
    platform::sim::App& other = desktop.addApp(700, "com.example.Other", "Other");

    void SetUp() override {
        app.element->attributes["AXFocusedWindow"] = window;
        app.element->failingAttributes.insert("AXFocusedWindow");
        start();
    }
};

TEST_F(LaunchingApp, RegistrationIsRetriedUntilItTakes) {
    app.refusedRegistrations = 2;
    desktop.activate(app);
    ASSERT_EQ(lines(), 2u);
    EXPECT_FALSE(lastEvent().title.has_value());
    desktop.advance(0.15); // refused again, 0.1 s after the first
    EXPECT_EQ(desktop.callCount("createObserver 600"), 2u);
    app.element->failingAttributes.clear(); // launched
    desktop.advance(0.3);                   // 0.25 s after that
    EXPECT_EQ(desktop.callCount("createObserver 600"), 3u);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().title, "Willkommen");
    desktop.retitle(window, std::string("Dokument 1"));
    ASSERT_EQ(lines(), 4u);
    EXPECT_EQ(lastEvent().title, "Dokument 1");
    desktop.advance(10);
    EXPECT_EQ(desktop.callCount("createObserver 600"), 3u); // nothing more once it took
    EXPECT_EQ(desktop.liveObservers(), 1u);
}

TEST_F(LaunchingApp, RetriesEndWithTheBackOffOrWhenTheApplicationLeaves) {
    app.refusedRegistrations = 100;
    desktop.activate(app);
    desktop.advance(60);
    EXPECT_EQ(desktop.callCount("createObserver 600"), 1u + 5u); // 0.1, 0.25, 0.5, 1, 2 s

    desktop.activate(app);
    desktop.advance(0.1);
    desktop.activate(other);
    desktop.advance(60);
    EXPECT_EQ(desktop.callCount("createObserver 600"), 6u + 2u);
    EXPECT_EQ(lastEvent().pid, 700);
}
