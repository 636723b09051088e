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
