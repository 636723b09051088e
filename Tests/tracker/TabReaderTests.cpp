// Browser tabs where the desktop reads them from the accessibility tree (Linux): the same
// rules as the tab scripts, with the desktop's own catalogue of browsers.
#include "TrackerFixture.hpp"

using namespace probe;
using probe::testing::TrackerTest;

class TabReading : public TrackerTest {
protected:
    platform::sim::App& firefox = desktop.addApp(900, "firefox-esr", "Firefox ESR");
    platform::sim::NodePtr firefoxWindow = desktop.addWindow(firefox, "Bericht — Mozilla Firefox");
    platform::sim::App& terminal = desktop.addApp(100, "org.gnome.Terminal", "Terminal");
    // A macOS bundle identifier means nothing to a desktop with its own catalogue.
    platform::sim::App& safari = desktop.addApp(300, "com.apple.Safari", "Safari");

    void SetUp() override {
        platform.tabs = &desktop; // the fixture took the platform before this
        firefox.element->attributes["AXFocusedWindow"] = firefoxWindow;
        desktop.tabs["firefox-esr"] = {"file:///tmp/bericht.html", "Bericht", false, false};
        desktop.setFrontmost(&firefox);
    }
};

TEST_F(TabReading, FocusLineCarriesTheTabAndTheWindowTitleIsPassedToTheReader) {
    start();
    EXPECT_EQ(
        withoutTs(1),
        R"({"app":"Firefox ESR","bundleId":"firefox-esr","pageTitle":"Bericht","pid":900,"private":false,"title":"Bericht — Mozilla Firefox","ts":0,"type":"focus","url":"file:///tmp/bericht.html","v":1})");
    EXPECT_EQ(desktop.lastTabWindowTitle, "Bericht — Mozilla Firefox");
    EXPECT_TRUE(desktop.createdScriptSources.empty()); // no AppleScript where tabs are read
}

TEST_F(TabReading, PollsEveryTwoSecondsOnlyWhileABrowserIsFrontAndWritesOnlyChanges) {
    start();
    desktop.tabs["firefox-esr"].url = "file:///tmp/zwei.html";
    desktop.advance(1.999);
    EXPECT_EQ(lines(), 2u);
    desktop.advance(0.001);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().url, "file:///tmp/zwei.html");
    desktop.advance(10); // unchanged: five more reads, no line
    EXPECT_EQ(lines(), 3u);
    EXPECT_EQ(desktop.tabReads, 1 + 1 + 5);

    for (platform::sim::App* other : {&terminal, &safari}) {
        desktop.activate(*other);
        const int reads = desktop.tabReads;
        desktop.advance(10);
        EXPECT_EQ(desktop.tabReads, reads) << *other->bundleId;
        EXPECT_EQ(desktop.liveTimers(2.0), 0u) << *other->bundleId;
        EXPECT_FALSE(lastEvent().url.has_value());
    }
}

TEST_F(TabReading, PrivateWindowIsRedacted) {
    desktop.tabs["firefox-esr"] = {std::nullopt, std::nullopt, true, false};
    start();
    EXPECT_EQ(
        withoutTs(1),
        R"({"app":"Firefox ESR","bundleId":"firefox-esr","pid":900,"private":true,"ts":0,"type":"focus","v":1})");
}

TEST_F(TabReading, MissingTreeIsSaidOncePerBrowserAndLeavesTheTabOut) {
    desktop.tabs.clear();
    platform::sim::App& chromium = desktop.addApp(901, "Chromium", "Chromium");
    start();
    EXPECT_EQ(desktop.err, ""); // missing for a moment only, so far
    desktop.advance(6);
    desktop.activate(chromium);
    desktop.advance(6);
    desktop.activate(firefox);
    EXPECT_EQ(desktop.err, "orvel-probe: Tab von firefox-esr nicht lesbar: Barrierefreiheit "
                           "(AT-SPI) ist aus\n"
                           "orvel-probe: Tab von Chromium nicht lesbar: Barrierefreiheit "
                           "(AT-SPI) ist aus\n");
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_FALSE(lastEvent().isPrivate.has_value());
}

// Said once per switch-off: a tree that came back and went again is said again.
TEST_F(TabReading, TreeGoneAgainAfterItCameBackIsSaidAgain) {
    const platform::TabRead tab = desktop.tabs["firefox-esr"];
    const std::string said =
        "orvel-probe: Tab von firefox-esr nicht lesbar: Barrierefreiheit (AT-SPI) ist aus\n";
    desktop.tabs.clear();
    start();
    desktop.advance(6);
    EXPECT_EQ(desktop.err, said);
    desktop.tabs["firefox-esr"] = tab;
    desktop.advance(2);
    desktop.tabs.clear();
    desktop.advance(6);
    EXPECT_EQ(desktop.err, said + said);
}

TEST_F(TabReading, TreeMissingForAMomentIsNotSaid) {
    const platform::TabRead tab = desktop.tabs["firefox-esr"];
    desktop.tabs.clear();
    start();
    desktop.tabs["firefox-esr"] = tab; // the browser's tree came up before the next poll
    desktop.advance(2);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().url, "file:///tmp/bericht.html");
    desktop.tabs.clear(); // and went again for one poll only
    desktop.advance(2);
    desktop.tabs["firefox-esr"] = tab;
    desktop.advance(10);
    EXPECT_EQ(desktop.err, "");
}

// A desktop may deliver events while a tab is read (Windows dispatches hook events inside a
// cross-process COM call, macOS runs a nested run loop for AppleScript): the tracker acts on
// them once the read is over, so the last line is the application now in front.
TEST_F(TabReading, AnActivationDuringATabReadIsActedOnAfterTheRead) {
    start();
    bool delivered = false;
    desktop.duringTabRead = [&] {
        if (!delivered) {
            delivered = true;
            desktop.activate(terminal);
        }
    };
    desktop.tabs["firefox-esr"].url = "file:///tmp/zwei.html";
    desktop.advance(2);
    ASSERT_EQ(lines(), 4u);
    EXPECT_EQ(events()[2].url, "file:///tmp/zwei.html");
    EXPECT_EQ(events()[2].pid, 900);
    EXPECT_EQ(lastEvent().pid, 100);
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_EQ(desktop.liveTimers(2.0), 0u); // the browser's polling ended with the switch
}

TEST_F(TabReading, AnActivationDuringTheFirstTabReadIsActedOnAfterIt) {
    bool delivered = false;
    desktop.duringTabRead = [&] {
        if (!delivered) {
            delivered = true;
            desktop.activate(terminal);
        }
    };
    start();
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(events()[1].pid, 900);
    EXPECT_EQ(lastEvent().pid, 100);
}

// A browser that is busy or stopped answers no read: what is known of the window still keeps a
// private window from being named.
class BusyBrowser : public TabReading {
protected:
    platform::sim::App& chromium = desktop.addApp(901, "Chromium", "Chromium");
    platform::sim::NodePtr incognito = desktop.addWindow(chromium, "Geheim - Chromium");
    platform::sim::NodePtr plain = desktop.addWindow(chromium, "Offen - Chromium");

    static platform::TabRead late() {
        platform::TabRead tab;
        tab.timedOut = true;
        return tab;
    }
    static platform::TabRead read(bool isPrivate) {
        platform::TabRead tab;
        tab.isPrivate = isPrivate;
        if (!isPrivate) {
            tab.url = "https://example.org/";
        }
        return tab;
    }
    void show(const platform::sim::NodePtr& window, const platform::TabRead& tab) {
        desktop.tabs["Chromium"] = tab;
        desktop.focusWindow(chromium, window);
    }
};

TEST_F(BusyBrowser, FirefoxsTitleMarkerAloneMakesTheWindowPrivate) {
    desktop.tabs["firefox-esr"] = late();
    firefox.element->attributes["AXFocusedWindow"] = desktop.addWindow(
        firefox, "Geheim \xE2\x9C\x93 \xE2\x80\x94 Mozilla Firefox Private Browsing");
    start();
    EXPECT_EQ(
        withoutTs(1),
        R"({"app":"Firefox ESR","bundleId":"firefox-esr","pid":900,"private":true,"ts":0,"type":"focus","v":1})");
    desktop.tabs.clear(); // no tree at all: the marker still counts
    desktop.advance(4);
    EXPECT_EQ(lines(), 2u);
}

TEST_F(BusyBrowser, EachWindowKeepsWhatItWasLastReadAs) {
    start();
    desktop.activate(chromium);
    show(incognito, read(true));
    show(plain, read(false));
    ASSERT_EQ(lastEvent().title, "Offen - Chromium");

    const platform::TabRead failures[] = {late(), platform::TabRead{}};
    for (const platform::TabRead& failed : failures) {
        show(incognito, failed);
        EXPECT_EQ(lastEvent().isPrivate, true);
        EXPECT_FALSE(lastEvent().title.has_value());
        show(plain, failed);
        EXPECT_EQ(lastEvent().title, "Offen - Chromium"); // known as not private
        EXPECT_FALSE(lastEvent().url.has_value());
    }
    show(incognito, read(false)); // a read that says otherwise
    EXPECT_EQ(lastEvent().title, "Geheim - Chromium");
}

TEST_F(BusyBrowser, AWindowNeverReadIsWrittenWithoutTitleWhileReadsComeTooLate) {
    chromium.element->attributes["AXFocusedWindow"] = incognito;
    desktop.tabs["Chromium"] = late();
    start();
    desktop.activate(chromium);
    EXPECT_EQ(lastEvent().bundleId, "Chromium");
    EXPECT_FALSE(lastEvent().title.has_value());
    EXPECT_FALSE(lastEvent().isPrivate.has_value());
    desktop.tabs["Chromium"] = read(true);
    desktop.advance(2);
    EXPECT_EQ(lastEvent().isPrivate, true);
    EXPECT_FALSE(lastEvent().title.has_value());
}

// However a read ends without an answer, a window known as private stays so, and one never
// answered for is written without what would name it: the accessibility switch turned off
// (the tree goes), the bus's launcher too slow to name the bus on the way back to the window,
// the bus gone, a new window while accessibility is off.
TEST_F(BusyBrowser, NoAnswerLeavesAKnownPrivateWindowPrivateAndNamesNoOtherWindow) {
    platform::TabRead noTree;
    noTree.treeUnavailable = true;
    const std::pair<const char*, platform::TabRead> endings[] = {
        {"no tree", noTree}, {"late", late()}, {"nothing read", platform::TabRead{}}};
    incognito->windowId = "0x3a00007";
    plain->windowId = "0x3a0000c";
    start();
    desktop.activate(chromium);
    show(incognito, read(true));
    for (const auto& [ending, tab] : endings) {
        show(plain, read(false));
        ASSERT_EQ(lastEvent().title, "Offen - Chromium") << ending;
        show(incognito, tab);
        EXPECT_EQ(lastEvent().isPrivate, true) << ending;
        EXPECT_FALSE(lastEvent().title || lastEvent().windowId || lastEvent().url) << ending;
        desktop.advance(2); // and at the next poll
        EXPECT_EQ(lastEvent().isPrivate, true) << ending;
        EXPECT_FALSE(lastEvent().title.has_value()) << ending;

        const platform::sim::NodePtr opened = desktop.addWindow(chromium, "Neu - Chromium");
        opened->windowId = "0x3a00020";
        show(opened, tab);
        EXPECT_FALSE(lastEvent().isPrivate.has_value()) << ending;
        EXPECT_FALSE(lastEvent().title || lastEvent().windowId || lastEvent().url ||
                     lastEvent().pageTitle)
            << ending;
    }
}

TEST_F(TabReading, ARetitleReadsTheTabAtOnceAndAgainWithinTheSecond) {
    start();
    desktop.advance(0.5);
    const int reads = desktop.tabReads;
    desktop.retitle(firefoxWindow, std::string("Zwei — Mozilla Firefox"));
    EXPECT_EQ(desktop.tabReads, reads + 1);
    // The browser's tree shows the new page a moment after the title.
    desktop.tabs["firefox-esr"] = {"file:///tmp/zwei.html", "Zwei", false, false};
    desktop.advance(0.14);
    EXPECT_EQ(desktop.tabReads, reads + 1);
    desktop.advance(0.02); // 150 ms after the retitle
    EXPECT_EQ(desktop.tabReads, reads + 2);
    EXPECT_EQ(lastEvent().url, "file:///tmp/zwei.html");
    desktop.advance(0.9); // at 0.3, 0.45, 0.6 and 1.0 s
    EXPECT_EQ(desktop.tabReads, reads + 6);
    desktop.advance(0.3); // then only the poll, at its time
    EXPECT_EQ(desktop.tabReads, reads + 6);

    desktop.activate(terminal); // not a browser: nothing is read, no read waits
    const int after = desktop.tabReads;
    desktop.advance(2.0);
    EXPECT_EQ(desktop.tabReads, after);
    EXPECT_EQ(desktop.liveTimers(0.15), 0u);
}
