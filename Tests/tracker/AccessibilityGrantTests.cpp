// Starting without the accessibility permission and receiving it later.
#include "TrackerFixture.hpp"

using namespace probe;
using probe::testing::TrackerTest;

class AccessibilityGrant : public TrackerTest {
protected:
    platform::sim::App& mail = desktop.addApp(600, "com.apple.mail", "Mail");
    platform::sim::NodePtr inbox = desktop.addWindow(mail, "Posteingang");
    platform::sim::App& notes = desktop.addApp(700, "com.apple.Notes", "Notizen");

    void SetUp() override {
        mail.element->attributes["AXFocusedWindow"] = inbox;
        desktop.setFrontmost(&mail);
        desktop.trusted = false;
    }
};

TEST_F(AccessibilityGrant, GrantAfterSevenSecondsIsReportedAtTheNineSecondTick) {
    start();
    EXPECT_EQ(desktop.liveTimers(3.0), 1u);
    desktop.advance(7);
    desktop.trusted = true;
    desktop.advance(1.999);
    EXPECT_EQ(lines(), 2u); // until the tick, titles are still not read
    desktop.advance(0.001);
    const auto written = events();
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(withoutTs(2), R"({"accessibility":true,"ts":0,"type":"status","v":1})");
    EXPECT_EQ(written[2].ts, 1718000009000);
    EXPECT_EQ(written[3].title, "Posteingang");
    EXPECT_EQ(desktop.liveTimers(3.0), 0u);
    EXPECT_EQ(desktop.callCount("createObserver 600"), 1u);
    EXPECT_EQ(desktop.callCount("trustCheck silent"), 3u);

    desktop.retitle(inbox, std::string("Entw\xC3\xBC"
                                       "rfe")); // observed now
    EXPECT_EQ(lastEvent().title, "Entw\xC3\xBCrfe");
}

TEST_F(AccessibilityGrant, WithdrawalAfterTheGrantWritesNothing) {
    start();
    desktop.trusted = true;
    desktop.advance(3);
    const std::size_t written = lines();
    desktop.trusted = false;
    desktop.advance(30);
    desktop.retitle(inbox, std::string("anders")); // reads now fail: the title is left out
    EXPECT_EQ(lines(), written + 1);
    EXPECT_FALSE(lastEvent().title.has_value());
    EXPECT_EQ(lastEvent().accessibility, std::nullopt);
    EXPECT_EQ(desktop.callCount("trustCheck silent"), 1u);
}

TEST_F(AccessibilityGrant, GrantWithNoFrontmostApplication) {
    start();
    desktop.setFrontmost(nullptr);
    desktop.trusted = true;
    desktop.advance(3);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().accessibility, true);
    EXPECT_EQ(desktop.callCount("createObserver"), 0u);
    desktop.activate(notes);
    EXPECT_EQ(lastEvent().bundleId, "com.apple.Notes");
}

TEST_F(AccessibilityGrant, ActivationsDuringTheWatchAreAdoptedWithoutObservers) {
    start();
    desktop.activate(notes);
    desktop.activate(mail);
    EXPECT_EQ(lines(), 4u);
    EXPECT_EQ(desktop.callCount("createObserver"), 0u);
    desktop.setFrontmost(&notes); // frontmost changed without a notification
    desktop.trusted = true;
    desktop.advance(3);
    EXPECT_EQ(lastEvent().bundleId, "com.apple.Notes"); // the tick asks the workspace anew
    EXPECT_EQ(desktop.callCount("createObserver 700"), 1u);
}

TEST_F(AccessibilityGrant, HeldAtStartMeansNoWatch) {
    desktop.trusted = true;
    start();
    desktop.advance(60);
    EXPECT_EQ(lines(), 2u);
    EXPECT_EQ(desktop.callCount("trustCheck silent"), 0u);
}

TEST_F(AccessibilityGrant, DestroyedProbeStopsTheWatch) {
    start();
    probe.reset();
    desktop.trusted = true;
    desktop.advance(30);
    EXPECT_EQ(lines(), 2u);
}
