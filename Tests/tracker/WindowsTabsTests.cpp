// Browser tabs on Windows: the tracker with the UI Automation tab reader, on the simulated
// desktop, against trees that behave like the documented ones of Chromium and Firefox (an
// address field found in the window's tree, stale once the browser rebuilds its toolbar).
#include "AddressBarTabs.hpp"
#include "TrackerFixture.hpp"

#include <map>

using namespace probe;
using platform::windows::Automation;
using probe::testing::TrackerTest;

namespace {

constexpr char chromePath[] = R"(C:\Program Files\Google\Chrome\Application\chrome.exe)";
constexpr char firefoxPath[] = R"(C:\Program Files\Mozilla Firefox\FIREFOX.EXE)";
constexpr char edgePath[] = R"(C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe)";

struct FakeField final : Automation::Element {
    std::string value;
    bool focused = false;
    bool stale = false;
};

struct FakeWindow {
    std::shared_ptr<FakeField> field; // null: no address field in the tree
    bool incognitoMarker = false;
    std::optional<std::string> userModelId;
};

// The tree of every window, keyed by window; counts the searches, which cost a walk of the
// browser's tree on Windows.
struct FakeTrees {
    std::uint64_t foreground = 0;
    std::map<std::uint64_t, FakeWindow> windows;
    int searches = 0;
    int markerSearches = 0;
    std::optional<Automation::Engine> searchedAs;
};

class FakeAutomation final : public Automation {
public:
    explicit FakeAutomation(FakeTrees& trees) : trees_(trees) {}

    std::uint64_t foregroundWindow() override { return trees_.foreground; }
    ElementPtr findAddressField(std::uint64_t window, Engine engine) override {
        ++trees_.searches;
        trees_.searchedAs = engine;
        return trees_.windows[window].field;
    }
    std::optional<FieldState> read(const Element& element) override {
        const auto& field = static_cast<const FakeField&>(element);
        if (field.stale) {
            return std::nullopt;
        }
        return FieldState{field.value, field.focused};
    }
    bool showsIncognitoMarker(std::uint64_t window) override {
        ++trees_.markerSearches;
        return trees_.windows[window].incognitoMarker;
    }
    std::optional<std::string> windowUserModelId(std::uint64_t window) override {
        return trees_.windows[window].userModelId;
    }

private:
    FakeTrees& trees_;
};

} // namespace

class WindowsTabs : public TrackerTest {
protected:
    FakeTrees trees;
    std::unique_ptr<platform::TabReader> reader =
        platform::windows::makeAddressBarTabs(std::make_unique<FakeAutomation>(trees));

    platform::sim::App& chrome = desktop.addApp(4711, chromePath, "Google Chrome");
    platform::sim::NodePtr chromeWindow = desktop.addWindow(chrome, "Bericht - Google Chrome");
    platform::sim::App& editor = desktop.addApp(100, R"(C:\Windows\notepad.exe)", "Editor");

    void SetUp() override {
        platform.tabs = reader.get();
        trees.foreground = 1;
        trees.windows[1].field = std::make_shared<FakeField>();
        trees.windows[1].field->value = "example.org/bericht";
        chrome.element->attributes["AXFocusedWindow"] = chromeWindow;
        desktop.setFrontmost(&chrome);
    }

    FakeField& field() { return *trees.windows[1].field; }
};

TEST_F(WindowsTabs, AddressFromTheFieldAndPageTitleFromTheWindowTitle) {
    start();
    EXPECT_EQ(
        withoutTs(1),
        R"({"app":"Google Chrome","bundleId":"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe","pageTitle":"Bericht","pid":4711,"private":false,"title":"Bericht - Google Chrome","ts":0,"type":"focus","url":"example.org/bericht","v":1})");
    EXPECT_EQ(trees.searchedAs, Automation::Engine::chromium);

    field().value = "example.org/zwei";
    desktop.advance(2);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().url, "example.org/zwei");
    desktop.advance(10); // unchanged: no line, and the field and marker are searched for once
    EXPECT_EQ(lines(), 3u);
    EXPECT_EQ(trees.searches, 1);
    EXPECT_EQ(trees.markerSearches, 1);

    desktop.activate(editor); // no browser: no tab fields, no polling
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_EQ(desktop.liveTimers(2.0), 0u);
}

TEST_F(WindowsTabs, WhileTheUserTypesInTheFieldItsTextIsNoAddress) {
    field().focused = true;
    field().value = "what the user ty";
    start();
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_EQ(lastEvent().pageTitle, "Bericht");
    EXPECT_EQ(lastEvent().isPrivate, false);

    field().focused = false;
    field().value = "example.org/getippt";
    desktop.advance(2);
    EXPECT_EQ(lastEvent().url, "example.org/getippt");
}

TEST_F(WindowsTabs, AStaleFieldIsLookedUpAgain) {
    start();
    field().stale = true;
    auto rebuilt = std::make_shared<FakeField>();
    rebuilt->value = "example.org/neu";
    trees.windows[1].field = rebuilt;
    desktop.advance(2);
    EXPECT_EQ(lastEvent().url, "example.org/neu");
    EXPECT_EQ(trees.searches, 2);

    trees.windows[1].field = nullptr; // the toolbar is gone altogether (full screen)
    rebuilt->stale = true;
    desktop.advance(2);
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_EQ(lastEvent().pageTitle, "Bericht");
}

TEST_F(WindowsTabs, EachWindowHasItsOwnField) {
    start();
    trees.foreground = 2;
    trees.windows[2].field = std::make_shared<FakeField>();
    trees.windows[2].field->value = "example.org/fenster-zwei";
    desktop.advance(2);
    EXPECT_EQ(lastEvent().url, "example.org/fenster-zwei");
    trees.foreground = 1;
    desktop.advance(2);
    EXPECT_EQ(lastEvent().url, "example.org/bericht");
    desktop.advance(2);
    EXPECT_EQ(trees.searches, 2); // one per window, then kept
}

TEST_F(WindowsTabs, PrivateWindowsAreRedacted) {
    struct Case {
        const char* browser;
        const char* windowTitle;
        bool incognitoMarker;
        std::optional<std::string> userModelId;
    };
    const Case cases[] = {
        {firefoxPath, "Bericht — Mozilla Firefox Private Browsing", false, std::nullopt},
        {firefoxPath, "Bericht — Mozilla Firefox", false, "308046B0AF4A39CB;PrivateBrowsingAUMID"},
        {edgePath, "[InPrivate] Bericht - Microsoft\u200b Edge", false, std::nullopt},
        {chromePath, "Bericht - Google Chrome", true, std::nullopt},
    };
    start();
    platform::ProcessId pid = 5000;
    for (const Case& c : cases) {
        platform::sim::App& browser = desktop.addApp(++pid, c.browser, "Browser");
        browser.element->attributes["AXFocusedWindow"] = desktop.addWindow(browser, c.windowTitle);
        trees.foreground = static_cast<std::uint64_t>(pid); // a window of its own
        trees.windows[trees.foreground] = {nullptr, c.incognitoMarker, c.userModelId};
        const std::size_t before = lines();
        desktop.activate(browser);
        ASSERT_EQ(lines(), before + 1) << c.windowTitle;
        const ProbeEvent event = lastEvent();
        EXPECT_EQ(event.isPrivate, true) << c.windowTitle;
        EXPECT_FALSE(event.url.has_value()) << c.windowTitle;
        EXPECT_FALSE(event.pageTitle.has_value()) << c.windowTitle;
        EXPECT_FALSE(event.title.has_value()) << c.windowTitle; // nor the window's title
    }
}

TEST(WindowsPageTitle, TheBrowsersNameIsTakenOffTheEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {"Bericht - Google Chrome", "Bericht"},
        {"A - B - Google Chrome", "A - B"},
        {"Bericht — Mozilla Firefox", "Bericht"},
        {"Bericht - Microsoft\u200b Edge", "Bericht"},
        {"Bericht - Brave", "Bericht"},
        {"Mozilla Firefox", ""},
        {"Bericht", "Bericht"},
        {"Google Chrome - notes.txt", "Google Chrome - notes.txt"},
    };
    for (const auto& [window, page] : cases) {
        EXPECT_EQ(platform::windows::pageTitleOf(window), page) << window;
    }
}
