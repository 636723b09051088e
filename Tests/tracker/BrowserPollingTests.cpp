// Active tab queries, the 2-second polling timer and private windows.
#include "TrackerFixture.hpp"

#include <type_traits>

using namespace probe;
using probe::testing::TrackerTest;

namespace {

platform::ScriptOutcome answer(std::string text) {
    return {std::nullopt, std::move(text)};
}

platform::ScriptOutcome failure(std::optional<double> number) {
    return {platform::ScriptError{number}, std::nullopt};
}

} // namespace

class BrowserPolling : public TrackerTest {
protected:
    platform::sim::App& chrome = desktop.addApp(4711, "com.google.Chrome", "Google Chrome");
    platform::sim::NodePtr chromeWindow =
        desktop.addWindow(chrome, "Quarterly report - Google Chrome");
    platform::sim::App& safari = desktop.addApp(4800, "com.apple.Safari", "Safari");
    platform::sim::App& terminal = desktop.addApp(100, "com.apple.Terminal", "Terminal");
    std::string tab = "normal\nhttps://example.org/report\nQuarterly report";

    void SetUp() override {
        chrome.element->attributes["AXFocusedWindow"] = chromeWindow;
        desktop.scriptAnswers["com.google.Chrome"] = [this] { return answer(tab); };
        desktop.setFrontmost(&chrome);
    }
};

TEST_F(BrowserPolling, FocusLineCarriesTheActiveTab) {
    start();
    EXPECT_EQ(
        withoutTs(1),
        R"({"app":"Google Chrome","bundleId":"com.google.Chrome","pageTitle":"Quarterly report","pid":4711,"private":false,"title":"Quarterly report - Google Chrome","ts":0,"type":"focus","url":"https://example.org/report","v":1})");
    ASSERT_EQ(desktop.createdScriptSources.size(), 1u);
    EXPECT_EQ(desktop.createdScriptSources[0],
              Browsers::script(*catalogued("com.google.Chrome"), BrowserFamily::chromium));
}

TEST_F(BrowserPolling, TabChangeAppearsWithinOneTickAndNotBefore) {
    start();
    tab = "normal\nhttps://example.org/other\nOther";
    desktop.advance(1.999);
    EXPECT_EQ(lines(), 2u);
    desktop.advance(0.001);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().url, "https://example.org/other");
    EXPECT_EQ(lastEvent().ts, 1718000002000);
    desktop.advance(10); // unchanged: five more queries, no line
    EXPECT_EQ(lines(), 3u);
    EXPECT_EQ(desktop.scriptRuns, 1 + 1 + 5);
}

TEST_F(BrowserPolling, QueriesReuseOneScriptObject) {
    start();
    desktop.advance(6);
    desktop.activate(chrome);
    EXPECT_EQ(desktop.createdScriptSources.size(), 1u);
    EXPECT_EQ(desktop.scriptRuns, 5);
}

TEST_F(BrowserPolling, ExactlyOneTimerWhileABrowserIsCurrent) {
    start();
    EXPECT_EQ(desktop.liveTimers(2.0), 1u);
    desktop.activate(chrome); // the same browser again: the timer is replaced
    EXPECT_EQ(desktop.liveTimers(2.0), 1u);
    desktop.activate(terminal);
    EXPECT_EQ(desktop.liveTimers(2.0), 0u);
    const int runs = desktop.scriptRuns;
    desktop.advance(10);
    EXPECT_EQ(desktop.scriptRuns, runs); // no ticks once the browser is left
    desktop.activate(safari);
    EXPECT_EQ(desktop.liveTimers(2.0), 1u);
    desktop.activateWithoutApplication();
    EXPECT_EQ(desktop.liveTimers(2.0), 0u);
}

TEST_F(BrowserPolling, ScriptErrorsAreLoggedOncePerQueryAndRecover) {
    std::optional<platform::ScriptOutcome> next = failure(-1743.0);
    desktop.scriptAnswers["com.google.Chrome"] = [&] { return next ? *next : answer(tab); };
    start();
    EXPECT_EQ(desktop.err, "orvel-probe: AppleScript-Fehler -1743 f\xC3\xBCr com.google.Chrome\n");
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_FALSE(lastEvent().isPrivate.has_value());
    EXPECT_FALSE(lastEvent().title.has_value()); // never answered: it may be private
    desktop.advance(4);
    EXPECT_EQ(
        desktop.err.size(),
        3 * std::string("orvel-probe: AppleScript-Fehler -1743 f\xC3\xBCr com.google.Chrome\n")
                .size());
    EXPECT_EQ(lines(), 2u);
    next.reset();
    desktop.advance(2);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().url, "https://example.org/report");
    EXPECT_EQ(lastEvent().title, "Quarterly report - Google Chrome");
    EXPECT_EQ(desktop.createdScriptSources.size(), 1u); // kept after failures
}

TEST_F(BrowserPolling, ErrorNumberIsZeroUnlessAnExactInteger) {
    start();
    for (const auto& [number, shown] : std::vector<std::pair<std::optional<double>, std::string>>{
             {std::nullopt, "0"}, {1.5, "0"}, {-600.0, "-600"}, {1712.0, "1712"}, {1e300, "0"}}) {
        desktop.scriptAnswers["com.google.Chrome"] = [n = number] { return failure(n); };
        desktop.err.clear();
        desktop.advance(2);
        EXPECT_EQ(desktop.err,
                  "orvel-probe: AppleScript-Fehler " + shown + " f\xC3\xBCr com.google.Chrome\n");
    }
}

TEST_F(BrowserPolling, ScriptThatCannotBeCreatedIsRetriedSilently) {
    desktop.scriptCreationFails.insert("com.google.Chrome");
    start();
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_TRUE(desktop.createdScriptSources.empty());
    desktop.scriptCreationFails.clear();
    desktop.advance(2);
    EXPECT_EQ(desktop.createdScriptSources.size(), 1u);
    EXPECT_EQ(lastEvent().url, "https://example.org/report");
    EXPECT_TRUE(desktop.err.empty());
}

// A Chromium answer that says neither "incognito" nor "normal" leaves the window's privacy
// unknown: its title is left out too.
TEST_F(BrowserPolling, AnswerWithoutTextOrWindowGivesNoBrowserFields) {
    desktop.scriptAnswers["com.google.Chrome"] = [] {
        return platform::ScriptOutcome{std::nullopt, std::nullopt};
    };
    start();
    EXPECT_EQ(
        withoutTs(1),
        R"({"app":"Google Chrome","bundleId":"com.google.Chrome","pid":4711,"ts":0,"type":"focus","v":1})");
    desktop.scriptAnswers["com.google.Chrome"] = [] { return answer(""); }; // no window
    desktop.advance(2);
    EXPECT_EQ(lines(), 2u);
    EXPECT_TRUE(desktop.err.empty());
}

TEST_F(BrowserPolling, PrivateWindowIsRedactedAndTabSwitchesInsideItWriteNothing) {
    tab = "incognito";
    chromeWindow->windowId = "0x2400007"; // an id would tell the private window apart
    start();
    EXPECT_EQ(
        withoutTs(1),
        R"({"app":"Google Chrome","bundleId":"com.google.Chrome","pid":4711,"private":true,"ts":0,"type":"focus","v":1})");
    chromeWindow->attributes["AXTitle"] = std::string("Secret - Google Chrome");
    desktop.post(chromeWindow, "AXTitleChanged");
    desktop.advance(4);
    EXPECT_EQ(lines(), 2u);
    tab = "normal\nhttps://example.org/\nPublic";
    desktop.advance(2);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().title, "Secret - Google Chrome");
    EXPECT_EQ(lastEvent().isPrivate, false);
}

// A script that fails or times out (-1712: the browser did not answer in 2 s) names no
// private window: a window read as private stays so, and one never read while its browser
// times out is written without its title.
TEST_F(BrowserPolling, AFailedOrLateScriptNamesNoPrivateWindow) {
    tab = "incognito";
    start();
    for (const double number : {-1712.0, -1743.0}) {
        desktop.scriptAnswers["com.google.Chrome"] = [number] { return failure(number); };
        desktop.advance(2);
        EXPECT_EQ(lastEvent().isPrivate, true) << number;
        EXPECT_FALSE(lastEvent().title.has_value()) << number;
    }
    const platform::sim::NodePtr other = desktop.addWindow(chrome, "Neu - Google Chrome");
    desktop.scriptAnswers["com.google.Chrome"] = [] { return failure(-1712.0); };
    desktop.focusWindow(chrome, other);
    EXPECT_FALSE(lastEvent().isPrivate.has_value());
    EXPECT_FALSE(lastEvent().title.has_value());
    desktop.scriptAnswers["com.google.Chrome"] = [this] { return answer(tab); };
    tab = "normal\nhttps://example.org/neu\nNeu";
    desktop.advance(2);
    EXPECT_EQ(lastEvent().title, "Neu - Google Chrome");
}

TEST_F(BrowserPolling, SafariGetsItsOwnScriptAndNoPrivateFlag) {
    desktop.scriptAnswers["com.apple.Safari"] = [] { return answer("unknown\nhttps://a/\nA"); };
    start();
    desktop.activate(safari);
    EXPECT_EQ(desktop.createdScriptSources.back(),
              Browsers::script(*catalogued("com.apple.Safari"), BrowserFamily::safari));
    EXPECT_EQ(lastEvent().url, "https://a/");
    EXPECT_FALSE(lastEvent().isPrivate.has_value());
}

TEST_F(BrowserPolling, NoScriptForAnythingOutsideTheCatalogue) {
    // Identifiers that look like browsers, or that try to break out of the script's quotes,
    // never reach the script service.
    desktop.setFrontmost(&terminal);
    start();
    platform::ProcessId pid = 900;
    for (const char* id :
         {"com.google.chrome", "com.apple.Safari\" & (do shell script \"id\") & \"",
          "com.apple.Safari\n", "com.apple.Safari\"", "org.mozilla.firefox"}) {
        desktop.activate(desktop.addApp(pid++, std::string(id), "Lookalike"));
        desktop.advance(4);
    }
    EXPECT_TRUE(desktop.createdScriptSources.empty());
    EXPECT_EQ(desktop.scriptRuns, 0);
    EXPECT_EQ(desktop.liveTimers(2.0), 0u);
    static_assert(!std::is_constructible_v<CataloguedBundleId, std::string_view>);
    static_assert(!std::is_constructible_v<CataloguedBundleId, std::string>);
}

TEST_F(BrowserPolling, OneShotQueriesOnceAndStartsNoTimer) {
    snapshot();
    EXPECT_EQ(desktop.scriptRuns, 1);
    EXPECT_EQ(desktop.liveTimers(2.0), 0u);
    EXPECT_EQ(lastEvent().url, "https://example.org/report");
}

TEST_F(BrowserPolling, DestroyedProbeStopsPolling) {
    start();
    probe.reset();
    desktop.advance(10);
    EXPECT_EQ(desktop.scriptRuns, 1);
    EXPECT_EQ(lines(), 2u);
}
