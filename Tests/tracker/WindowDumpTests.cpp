// The diagnostic dump of the focused window's element tree.
#include "TrackerFixture.hpp"
#include "WindowDump.hpp"

using namespace probe;
using probe::testing::TrackerTest;

class WindowDumpTest : public TrackerTest {
protected:
    platform::sim::App& app = desktop.addApp(800, "com.example.Forms", "Forms");
    platform::sim::NodePtr window = desktop.addWindow(app, "Formular");

    void SetUp() override {
        app.element->attributes["AXFocusedWindow"] = window;
        desktop.setFrontmost(&app);
        window->attributes["AXSubrole"] = std::string("AXStandardWindow");
        window->attributes["AXRoleDescription"] = std::string("Standardfenster");
        window->attributes["AXIdentifier"] = std::string(""); // empty: left out
        window->attributes["AXHelp"] = std::string("Hilfe");

        const auto group = desktop.addChild(window, "group");
        group->attributes["AXRole"] = std::string("AXGroup");
        group->attributes["AXDescription"] = true; // not a string: left out
        const auto button = desktop.addChild(group, "button");
        button->attributes["AXRole"] = std::string("AXButton");
        button->attributes["AXDescription"] = std::string("OK");
        deep = desktop.addChild(button, "deep");
        deep->attributes["AXRole"] = std::string("AXStaticText");
        const auto bare = desktop.addChild(window, "bare");
        bare->attributes["AXRole"] = 3.0;
        bare->attributes["AXSubrole"] = desktop.addChild(bare, "element value");
        bare->attributes.erase("AXChildren");
    }

    platform::sim::NodePtr deep;
};

TEST_F(WindowDumpTest, WritesTheTreeDepthFirstToDepthTwo) {
    WindowDump::run(platform);
    EXPECT_EQ(desktop.err, "orvel-probe: App: com.example.Forms\n"
                           "orvel-probe: AXRole=AXWindow | AXSubrole=AXStandardWindow | "
                           "AXRoleDescription=Standardfenster | AXHelp=Hilfe\n"
                           "orvel-probe:   AXRole=AXGroup\n"
                           "orvel-probe:     AXRole=AXButton | AXDescription=OK\n"
                           "orvel-probe:   \n");
    EXPECT_TRUE(desktop.out.empty());
    EXPECT_EQ(desktop.callCount("read button AXChildren"), 0u); // at the maximum depth
    EXPECT_EQ(desktop.callCount("read deep"), 0u);
    EXPECT_EQ(desktop.callCount("setMessagingTimeout"), 0u);
    EXPECT_EQ(desktop.callCount("trustCheck"), 0u);
}

TEST_F(WindowDumpTest, ValuesAreWrittenUnchanged) {
    window->attributes["AXDescription"] = std::string("zwei\nZeilen");
    window->attributes.erase("AXChildren");
    WindowDump::run(platform);
    EXPECT_NE(desktop.err.find("AXDescription=zwei\nZeilen | AXHelp=Hilfe\n"), std::string::npos);
}

TEST_F(WindowDumpTest, NoPermission) {
    desktop.trusted = false;
    WindowDump::run(platform);
    EXPECT_EQ(desktop.err, "orvel-probe: kein fokussiertes Fenster f\xC3\xBCr com.example.Forms\n");
}

TEST_F(WindowDumpTest, NoBundleIdentifier) {
    platform::sim::App& bare = desktop.addApp(801, std::nullopt, std::nullopt);
    desktop.setFrontmost(&bare);
    WindowDump::run(platform);
    EXPECT_EQ(desktop.err, "orvel-probe: kein fokussiertes Fenster f\xC3\xBCr ?\n");
    bare.element->attributes["AXFocusedWindow"] = window;
    window->attributes.erase("AXChildren");
    desktop.err.clear();
    WindowDump::run(platform);
    EXPECT_TRUE(desktop.err.starts_with("orvel-probe: App: ?\n"));
}

TEST_F(WindowDumpTest, FocusedWindowOfAnotherType) {
    app.element->attributes["AXFocusedWindow"] = std::string("window");
    WindowDump::run(platform);
    EXPECT_EQ(desktop.err, "orvel-probe: kein fokussiertes Fenster f\xC3\xBCr com.example.Forms\n");
}

TEST_F(WindowDumpTest, NoFrontmostApplicationWritesNothing) {
    desktop.setFrontmost(nullptr);
    WindowDump::run(platform);
    EXPECT_TRUE(desktop.err.empty());
    EXPECT_TRUE(desktop.out.empty());
}
