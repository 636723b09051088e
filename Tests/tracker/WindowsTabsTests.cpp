// Browser tabs on Windows: the tracker with the UI Automation tab reader, on the simulated
// desktop, against trees that behave like the documented ones of Chromium and Firefox (an
// address field found in the window's tree, stale once the browser rebuilds its toolbar, a
// profile button named as Chromium names it).
#include "AddressBarTabs.hpp"
#include "ProbeCore/ChromiumLocalState.hpp"
#include "ProbeCore/IncognitoSigns.hpp"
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

// A search of the tree that fails (UI Automation's timeout, a stale toolbar).
enum class Failing { nothing, toolbarSearch, buttons, profileButton };

struct FakeToolbar final : Automation::Element {
    std::shared_ptr<FakeField> field; // null: no edit control in the toolbar
    std::vector<std::string> buttons;
    std::optional<std::string> profileButton; // absent: no AvatarToolbarButton
};

// Chromium's window: the toolbar (null: a web app or pop-up without one) and the page's own
// edit fields; Firefox's: the field found by its automation id.
struct FakeWindow {
    std::optional<std::string> title;
    std::uint32_t pid = 0; // 0: gone
    std::shared_ptr<FakeToolbar> toolbar = std::make_shared<FakeToolbar>();
    std::shared_ptr<FakeField> pageField;
    std::shared_ptr<FakeField> urlbarInput;
    std::optional<std::string> userModelId;
    Failing failing = Failing::nothing;
};

// The tree of every window, keyed by window; counts the searches, which cost a walk of the
// browser's tree on Windows. The active window is the one the desktop last reported.
struct FakeTrees {
    std::uint64_t active = 0;
    std::map<std::uint64_t, FakeWindow> windows;
    std::vector<std::string> profileNames;
    int fieldSearches = 0;
    int buttonSearches = 0;
    int profileReads = 0;
    int treeCalls = 0; // every search and read of a tree, each of which may wait on Windows
};

class FakeAutomation final : public Automation {
public:
    explicit FakeAutomation(FakeTrees& trees) : trees_(trees) {}

    std::uint64_t activeWindow() override { return trees_.active; }
    std::optional<std::string> windowTitle(std::uint64_t window) override {
        return trees_.windows[window].title;
    }
    std::uint32_t windowProcess(std::uint64_t window) override {
        return trees_.windows[window].pid;
    }
    Answer<ElementPtr> findToolbar(std::uint64_t window) override {
        if (fails(window, Failing::toolbarSearch)) {
            return {.failed = true};
        }
        return {trees_.windows[window].toolbar};
    }
    Answer<ElementPtr> findEdit(const Element& inside) override {
        ++trees_.treeCalls;
        ++trees_.fieldSearches;
        return {static_cast<const FakeToolbar&>(inside).field};
    }
    Answer<ElementPtr> findByAutomationId(std::uint64_t window, std::string_view id) override {
        ++trees_.treeCalls;
        ++trees_.fieldSearches;
        return {id == "urlbar-input" ? trees_.windows[window].urlbarInput : nullptr};
    }
    Answer<std::vector<std::string>> buttonNames(const Element& inside) override {
        ++trees_.buttonSearches;
        if (fails(trees_.active, Failing::buttons)) {
            return {.failed = true};
        }
        std::vector<std::string> names = static_cast<const FakeToolbar&>(inside).buttons;
        if (const auto& profile = static_cast<const FakeToolbar&>(inside).profileButton) {
            names.push_back(*profile); // the profile button is a button too
        }
        return {names};
    }
    Answer<std::optional<std::string>> profileButtonName(const Element& inside) override {
        if (fails(trees_.active, Failing::profileButton)) {
            return {.failed = true};
        }
        return {static_cast<const FakeToolbar&>(inside).profileButton};
    }
    std::optional<FieldState> read(const Element& element) override {
        ++trees_.treeCalls;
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
    bool fails(std::uint64_t window, Failing search) {
        ++trees_.treeCalls;
        return trees_.windows[window].failing == search;
    }

    FakeTrees& trees_;
};

class FakeProfiles final : public platform::windows::BrowserProfiles {
public:
    explicit FakeProfiles(FakeTrees& trees) : trees_(trees) {}
    std::vector<std::string> names(std::string_view executable) override {
        ++trees_.profileReads;
        EXPECT_EQ(executable, chromePath);
        return trees_.profileNames;
    }

private:
    FakeTrees& trees_;
};

} // namespace

class WindowsTabs : public TrackerTest {
protected:
    FakeTrees trees;
    std::unique_ptr<platform::TabReader> reader = platform::windows::makeAddressBarTabs(
        std::make_unique<FakeAutomation>(trees), std::make_unique<FakeProfiles>(trees));

    platform::sim::App& chrome = desktop.addApp(4711, chromePath, "Google Chrome");
    platform::sim::NodePtr chromeWindow = desktop.addWindow(chrome, "Bericht - Google Chrome");
    platform::sim::App& editor = desktop.addApp(100, R"(C:\Windows\notepad.exe)", "Editor");

    void SetUp() override {
        platform.tabs = reader.get();
        trees.active = 1;
        trees.windows[1].title = "Bericht - Google Chrome";
        trees.windows[1].pid = 4711;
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
    trees.active = 2; // a second window of the same title
    trees.windows[2].title = "Bericht - Google Chrome";
    trees.windows[2].pid = 4711;
    trees.windows[2].toolbar->field = std::make_shared<FakeField>();
    trees.windows[2].toolbar->field->value = "example.org/fenster-zwei";
    desktop.advance(2);
    EXPECT_EQ(lastEvent().url, "example.org/fenster-zwei");
    trees.active = 1;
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
        trees.active = static_cast<std::uint64_t>(pid); // a window of its own
        FakeWindow& window = trees.windows[trees.active];
        window.title = c.windowTitle;
        window.pid = static_cast<std::uint32_t>(pid);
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

// Every branch of both of Chromium's plurals, in several languages, with one window and more;
// and names that only look like them.
TEST(IncognitoSigns, EveryLanguageAndCountAndNothingElse) {
    const std::pair<const char*, bool> cases[] = {
        {"Incognito", true},
        {"2 open Incognito windows", true},
        {"12 open Incognito windows", true},
        {"Incognito (3)", true},
        {"Private (2)", true},                            // Brave
        {"InPrivate", true},                              // Edge
        {"Inkognito", true},                              // German
        {"7 offene Inkognitofenster", true},              //
        {"Inkognito (2)", true},                          //
        {"Navigation privée", true},                      // French: "one" and "other"
        {"1 fenêtre de navigation privée ouverte", true}, //
        {"3 fenêtres de navigation privée ouvertes", true},
        {"Incógnito (4)", true},                                 // Spanish
        {"2 finestre di navigazione in incognito aperte", true}, // Italian
        {"Anônimas (2)", true},                                  // Portuguese (Brazil)
        {"5 окон в режиме инкогнито", true},                     // Russian: "many"
        {"2 окна в режиме инкогнито", true},                     // "few"
        {"シークレット（2）", true},                             // Japanese, full-width parentheses
        {"開いているシークレット ウィンドウ 2 個", true},        //
        {"无痕模式（已打开 2 个窗口）", true},                   // Chinese (Simplified)
        {"open Incognito windows", false},
        {"x open Incognito windows", false},
        {"12345 open Incognito windows", false},
        {"Incognito ()", false},
        {"Incognito-Hilfe", false},
        {"incognito", false},
        {"シークレット(2)", false},
        {"", false},
        {"Person 1", false},
    };
    for (const auto& [name, sign] : cases) {
        EXPECT_EQ(probe::IncognitoSigns::isSign(name), sign) << name;
    }
}

// Where no button is named by a sign, the profile button decides: a regular profile's name
// (from the browser's profiles, or the single profile's "You") names the window; a name the
// probe does not know (a sign in a language the table lacks, a greeting, a sync state) leaves
// its privacy unknown, and the window goes out unnamed. Each case is a window never read before.
TEST_F(WindowsTabs, TheProfileButtonDecidesAndAnUnknownNameNeverSaysNotPrivate) {
    trees.profileNames = {"Arbeit", "Jana (Arbeit)"};
    struct Case {
        std::optional<std::string> button;
        std::optional<bool> isPrivate; // absent: unknown
    };
    const Case cases[] = {
        {"Inkognito (2)", true},
        {"シークレット", true},
        {"Arbeit", false},
        {"Jana (Arbeit)", false},
        {"You", false},
        {"Ich", false},
        {"\u0917\u0941\u092a\u094d\u0924", std::nullopt}, // a word the table does not know
        {"Hallo Jana", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, false}, // no profile button: no sign, not private
    };
    start();
    platform::ProcessId pid = 7000;
    for (const Case& c : cases) {
        const std::string label = c.button.value_or("(no profile button)");
        platform::sim::App& browser = desktop.addApp(++pid, chromePath, "Google Chrome");
        browser.element->attributes["AXFocusedWindow"] =
            desktop.addWindow(browser, "Seite - Google Chrome");
        trees.active = static_cast<std::uint64_t>(pid);
        FakeWindow& window = trees.windows[trees.active];
        window.title = "Seite - Google Chrome";
        window.pid = static_cast<std::uint32_t>(pid);
        window.toolbar->profileButton = c.button;
        window.toolbar->field = std::make_shared<FakeField>();
        window.toolbar->field->value = "example.org/seite";
        desktop.activate(browser);
        const ProbeEvent event = lastEvent();
        EXPECT_EQ(event.isPrivate, c.isPrivate) << label;
        const bool named = c.isPrivate == false;
        EXPECT_EQ(event.title.has_value(), named) << label;
        EXPECT_EQ(event.url.has_value(), named) << label;
        EXPECT_EQ(event.pageTitle.has_value(), named) << label;
    }
}

// A search of the tree that fails (UI Automation's 2 s timeout, E_FAIL, a stale toolbar) is no
// absent sign: taken for "no profile button" or "no buttons", it would call an Incognito window
// whose button is named in a language the table lacks not private. The read stops at the
// failure, since each further call would wait as long again, and says nothing of the window.
TEST_F(WindowsTabs, ASearchThatFailsIsNoAbsentSignAndTheLastOfTheRead) {
    const std::string unknownSign = "\u0917\u0941\u092a\u094d\u0924";
    struct Case {
        Failing failing;
        std::vector<std::string> buttons;
        std::optional<std::string> profileButton;
        int treeCalls; // up to the failing one
    };
    const Case cases[] = {
        {Failing::toolbarSearch, {}, unknownSign, 1},
        {Failing::buttons, {"Zur\u00fcck", "Inkognito"}, std::nullopt, 2},
        {Failing::profileButton, {"Zur\u00fcck"}, unknownSign, 3},
    };
    start();
    platform::ProcessId pid = 8000;
    for (const Case& c : cases) {
        const int label = static_cast<int>(c.failing);
        platform::sim::App& browser = desktop.addApp(++pid, chromePath, "Google Chrome");
        browser.element->attributes["AXFocusedWindow"] =
            desktop.addWindow(browser, "Seite - Google Chrome");
        trees.active = static_cast<std::uint64_t>(pid);
        FakeWindow& window = trees.windows[trees.active];
        window.title = "Seite - Google Chrome";
        window.pid = static_cast<std::uint32_t>(pid);
        window.toolbar->buttons = c.buttons;
        window.toolbar->profileButton = c.profileButton;
        window.toolbar->field = std::make_shared<FakeField>();
        window.toolbar->field->value = "example.org/seite";
        window.failing = c.failing;
        trees.treeCalls = 0;
        desktop.activate(browser);
        const ProbeEvent event = lastEvent();
        EXPECT_FALSE(event.isPrivate.has_value()) << label;
        EXPECT_FALSE(event.title.has_value()) << label;
        EXPECT_FALSE(event.url.has_value()) << label;
        EXPECT_FALSE(event.pageTitle.has_value()) << label;
        EXPECT_EQ(trees.treeCalls, c.treeCalls) << label;
    }
}

// The reader reads the window the desktop last reported; when that is not the window the
// tracker's line is about (another title, another process: an activation not yet served), the
// read answers nothing, so an Incognito window is never judged by a regular one's verdict.
TEST_F(WindowsTabs, AWindowOtherThanTheTrackersIsNotAnsweredFor) {
    trees.profileNames = {"Arbeit"};
    trees.windows[1].toolbar->profileButton = "Arbeit"; // window 1: regular, "Bericht"
    chrome.element->attributes["AXFocusedWindow"] =
        desktop.addWindow(chrome, "Geheim - Google Chrome"); // the tracker's: another window
    start();
    EXPECT_FALSE(lastEvent().isPrivate.has_value());
    EXPECT_FALSE(lastEvent().title.has_value());
    EXPECT_FALSE(lastEvent().url.has_value());

    // The same title, but owned by another process.
    platform::sim::App& other = desktop.addApp(4712, chromePath, "Google Chrome");
    other.element->attributes["AXFocusedWindow"] =
        desktop.addWindow(other, "Bericht - Google Chrome");
    desktop.activate(other);
    EXPECT_FALSE(lastEvent().isPrivate.has_value());
    EXPECT_FALSE(lastEvent().url.has_value());

    chrome.element->attributes["AXFocusedWindow"] = chromeWindow; // the one reported
    desktop.activate(chrome);
    EXPECT_EQ(lastEvent().isPrivate, false);
    EXPECT_EQ(lastEvent().url, "example.org/bericht");
}

// Chromium's Local State: the names its profile button shows for each profile.
TEST(ChromiumLocalState, ProfileNamesAndWhatIsNotAFile) {
    const std::string localState = R"({
        "browser": {"last_known_version": "139.0"},
        "profile": {
            "info_cache": {
                "Default": {"name": "Arbeit", "gaia_name": "Jana Beispiel",
                            "gaia_given_name": "Jana", "user_name": "jana@example.org",
                            "avatar_icon": "chrome://theme/IDR_PROFILE_AVATAR_26",
                            "nested": {"name": "not a profile's"}},
                "Profile 1": {"name": "Privat", "gaia_name": "", "user_name": 5},
                "Profile 2": "not an entry"
            },
            "last_used": "Default"
        }
    })";
    const std::vector<std::string> expected = {
        "Arbeit", "jana@example.org", "Jana Beispiel", "Jana Beispiel (Arbeit)",
        "Jana",   "Jana (Arbeit)",    "Privat",
    };
    EXPECT_EQ(probe::ChromiumLocalState::profileNames(localState), expected);

    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    for (const std::string& text :
         {std::string(), std::string("{\"profile\":"), std::string("\xff\xfe binary"),
          std::string("[1,2]"), std::string(R"({"profile": {"info_cache": [1]}})"), deep}) {
        EXPECT_TRUE(probe::ChromiumLocalState::profileNames(text).empty()) << text.substr(0, 20);
    }
}

TEST(ChromiumLocalState, WhereEachInstalledBrowserKeepsIt) {
    const std::string local = R"(C:\Users\jana\AppData\Local)";
    const std::vector<std::string> installs = {R"(C:\Program Files)", R"(C:\Program Files (x86)\)"};
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {R"(C:\Program Files\Google\Chrome\Application\chrome.exe)",
         local + R"(\Google\Chrome\User Data\Local State)"},
        {R"(C:\PROGRAM FILES (X86)\Microsoft\Edge\Application\msedge.exe)",
         local + R"(\Microsoft\Edge\User Data\Local State)"},
        {local + R"(\Google\Chrome SxS\Application\chrome.exe)",
         local + R"(\Google\Chrome SxS\User Data\Local State)"},
        {local + R"(\Vivaldi\Application\vivaldi.exe)",
         local + R"(\Vivaldi\User Data\Local State)"},
        {R"(C:\Program Files\Application\chrome.exe)", std::nullopt}, // no browser folder
        {R"(D:\Portable\Chrome\Application\chrome.exe)", std::nullopt},
        {R"(C:\Program Files\WindowsApps\Browser_1.0\browser.exe)", std::nullopt},
        {"chrome.exe", std::nullopt},
    };
    for (const auto& [executable, path] : cases) {
        EXPECT_EQ(probe::ChromiumLocalState::localStatePath(executable, local, installs), path)
            << executable;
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
    trees.active = 2;
    trees.windows[2].title = "Bericht — Mozilla Firefox";
    trees.windows[2].pid = 6000;
    trees.windows[2].urlbarInput = std::make_shared<FakeField>();
    trees.windows[2].urlbarInput->value = "example.org/store";
    start();
    desktop.activate(store);
    EXPECT_EQ(lastEvent().bundleId, "Mozilla.Firefox_n80bbvh6b1yt2!App");
    EXPECT_EQ(lastEvent().url, "example.org/store");
    EXPECT_EQ(lastEvent().pageTitle, "Bericht");
    EXPECT_EQ(desktop.liveTimers(2.0), 1u);

    trees.windows[2].title = "Geheim — Mozilla Firefox Private Browsing";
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
