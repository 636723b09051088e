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

struct FakeToolbar final : Automation::Element {
    std::shared_ptr<FakeField> field; // null: no edit control in the toolbar
    std::vector<std::string> buttons;
};

// Chromium's window: the toolbar (null: a web app or pop-up without one) and the page's own
// edit fields; Firefox's: the field found by its automation id.
struct FakeWindow {
    std::shared_ptr<FakeToolbar> toolbar = std::make_shared<FakeToolbar>();
    std::shared_ptr<FakeField> pageField;
    std::shared_ptr<FakeField> urlbarInput;
    std::optional<std::string> userModelId;
};

// The tree of every window, keyed by window; counts the searches, which cost a walk of the
// browser's tree on Windows.
struct FakeTrees {
    std::uint64_t foreground = 0;
    std::map<std::uint64_t, FakeWindow> windows;
    int fieldSearches = 0;
    int buttonSearches = 0;
};

class FakeAutomation final : public Automation {
public:
    explicit FakeAutomation(FakeTrees& trees) : trees_(trees) {}

    std::uint64_t foregroundWindow() override { return trees_.foreground; }
    ElementPtr findToolbar(std::uint64_t window) override { return trees_.windows[window].toolbar; }
    ElementPtr findEdit(const Element& inside) override {
        ++trees_.fieldSearches;
        return static_cast<const FakeToolbar&>(inside).field;
    }
    ElementPtr findByAutomationId(std::uint64_t window, std::string_view id) override {
        ++trees_.fieldSearches;
        return id == "urlbar-input" ? trees_.windows[window].urlbarInput : nullptr;
    }
    std::vector<std::string> buttonNames(const Element& inside) override {
        ++trees_.buttonSearches;
        return static_cast<const FakeToolbar&>(inside).buttons;
    }
    std::optional<FieldState> read(const Element& element) override {
        const auto& field = static_cast<const FakeField&>(element);
        if (field.stale) {
            return std::nullopt;
        }
        return FieldState{field.value, field.focused};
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
        trees.windows[1].toolbar->field = std::make_shared<FakeField>();
        trees.windows[1].toolbar->field->value = "example.org/bericht";
        chrome.element->attributes["AXFocusedWindow"] = chromeWindow;
        desktop.setFrontmost(&chrome);
    }

    FakeField& field() { return *trees.windows[1].toolbar->field; }
};

TEST_F(WindowsTabs, AddressFromTheFieldAndPageTitleFromTheWindowTitle) {
    start();
    EXPECT_EQ(
        withoutTs(1),
        R"({"app":"Google Chrome","bundleId":"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe","pageTitle":"Bericht","pid":4711,"private":false,"title":"Bericht - Google Chrome","ts":0,"type":"focus","url":"example.org/bericht","v":1})");

    field().value = "example.org/zwei";
    desktop.advance(2);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().url, "example.org/zwei");
    desktop.advance(10); // unchanged: no line, and the field is searched for once
    EXPECT_EQ(lines(), 3u);
    EXPECT_EQ(trees.fieldSearches, 1);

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
    trees.windows[1].toolbar->field = rebuilt;
    desktop.advance(2);
    EXPECT_EQ(lastEvent().url, "example.org/neu");
    EXPECT_EQ(trees.fieldSearches, 2);

    trees.windows[1].toolbar = nullptr; // the toolbar is gone altogether (full screen)
    rebuilt->stale = true;
    desktop.advance(2);
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_EQ(lastEvent().pageTitle, "Bericht");
}

TEST_F(WindowsTabs, EachWindowHasItsOwnField) {
    start();
    trees.foreground = 2;
    trees.windows[2].toolbar->field = std::make_shared<FakeField>();
    trees.windows[2].toolbar->field->value = "example.org/fenster-zwei";
    desktop.advance(2);
    EXPECT_EQ(lastEvent().url, "example.org/fenster-zwei");
    trees.foreground = 1;
    desktop.advance(2);
    EXPECT_EQ(lastEvent().url, "example.org/bericht");
    desktop.advance(2);
    EXPECT_EQ(trees.fieldSearches, 2); // one per window, then kept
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
        FakeWindow& window = trees.windows[trees.foreground];
        window.userModelId = c.userModelId;
        if (c.incognitoMarker) {
            window.toolbar->buttons = {"Zurück", "Incognito"};
        }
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

// Chromium names its Incognito button by a plural string: "Incognito" with one such window,
// "2 open Incognito windows" with two. A sign not seen at one read (a toolbar still being built)
// is looked for again at the next.
TEST_F(WindowsTabs, IncognitoIsRecognisedWithMoreThanOneWindowAndLookedForAgain) {
    start();
    EXPECT_EQ(lastEvent().url, "example.org/bericht");
    trees.windows[1].toolbar->buttons = {"Zurück", "2 open Incognito windows"};
    desktop.advance(2);
    ASSERT_EQ(lines(), 3u);
    EXPECT_EQ(lastEvent().isPrivate, true);
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_FALSE(lastEvent().pageTitle.has_value());
    EXPECT_FALSE(lastEvent().title.has_value());
    trees.windows[1].toolbar->buttons.clear(); // once seen, the window stays private
    desktop.advance(2);
    EXPECT_EQ(lastEvent().isPrivate, true);
}

TEST(WindowsIncognitoSign, BothFormsOfTheNameAndNothingElse) {
    const std::pair<const char*, bool> cases[] = {
        {"Incognito", true},
        {"2 open Incognito windows", true},
        {"12 open Incognito windows", true},
        {"open Incognito windows", false},
        {"x open Incognito windows", false},
        {"Incognito-Hilfe", false},
        {"incognito", false},
    };
    for (const auto& [name, sign] : cases) {
        EXPECT_EQ(platform::windows::isIncognitoSign(name), sign) << name;
    }
}

// Installed web apps, undocked developer tools and some pop-ups have no toolbar: their page's
// own edit fields are never taken for the address field.
TEST_F(WindowsTabs, AWindowWithoutToolbarHasNoAddress) {
    trees.windows[1].toolbar = nullptr;
    trees.windows[1].pageField = std::make_shared<FakeField>();
    trees.windows[1].pageField->value = "what a form holds";
    start();
    EXPECT_FALSE(lastEvent().url.has_value());
    EXPECT_EQ(lastEvent().pageTitle, "Bericht");
    EXPECT_EQ(lastEvent().isPrivate, false);
}

// The Store's Firefox is known by its user-model id; its program is still firefox.exe.
TEST_F(WindowsTabs, APackagedBrowserIsKnownByItsProgram) {
    platform::sim::App& store =
        desktop.addApp(6000, "Mozilla.Firefox_n80bbvh6b1yt2!App", "Firefox");
    store.executable =
        R"(C:\Program Files\WindowsApps\Mozilla.Firefox_135.0.0.0_x64__n80bbvh6b1yt2\VFS\ProgramFiles\Firefox Package Root\firefox.exe)";
    const platform::sim::NodePtr window = desktop.addWindow(store, "Bericht — Mozilla Firefox");
    store.element->attributes["AXFocusedWindow"] = window;
    trees.foreground = 2;
    trees.windows[2].urlbarInput = std::make_shared<FakeField>();
    trees.windows[2].urlbarInput->value = "example.org/store";
    start();
    desktop.activate(store);
    EXPECT_EQ(lastEvent().bundleId, "Mozilla.Firefox_n80bbvh6b1yt2!App");
    EXPECT_EQ(lastEvent().url, "example.org/store");
    EXPECT_EQ(lastEvent().pageTitle, "Bericht");
    EXPECT_EQ(desktop.liveTimers(2.0), 1u);

    desktop.retitle(window, std::string("Geheim — Mozilla Firefox Private Browsing"));
    EXPECT_EQ(lastEvent().isPrivate, true);
    EXPECT_FALSE(lastEvent().title.has_value());
    EXPECT_FALSE(lastEvent().url.has_value());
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
