#include "AddressBarTabs.hpp"

#include "ProbeCore/IncognitoSigns.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace platform::windows {
namespace {

using probe::AccessibleBrowsers::Engine;

// The names browsers end their window titles with, after " - " (Chromium family) or " — "
// (Firefox). Edge writes a zero-width space between its two words.
constexpr std::array<std::string_view, 8> browserNames = {
    "Google Chrome",        "Chromium",       "Brave",           "Vivaldi",
    "Microsoft\u200b Edge", "Microsoft Edge", "Mozilla Firefox", "Mozilla Firefox Private Browsing",
};

// A handful of browser windows is the usual; a window that is gone leaves its entry until the
// bound clears them all.
constexpr std::size_t maxCachedWindows = 32;

// Whether a window is private (absent: unknown), or failed when a search did not answer.
using Privacy = Automation::Answer<std::optional<bool>>;
constexpr Privacy unread{.failed = true};

class AddressBarTabs final : public TabReader {
public:
    AddressBarTabs(std::unique_ptr<Automation> automation,
                   std::unique_ptr<BrowserProfiles> profiles)
        : automation_(std::move(automation)), profiles_(std::move(profiles)) {}

    TabRead activeTab(const RunningApplication& application,
                      const std::optional<std::string>& windowTitle) override {
        const auto engine =
            probe::AccessibleBrowsers::engine(application.catalogueId().value_or(""));
        const std::uint64_t window = automation_->activeWindow();
        if (!engine || window == 0 || !isWindowMeant(window, application, windowTitle)) {
            return {}; // privacy unknown: nothing read belongs to the tracker's window
        }
        const std::string title = windowTitle.value_or("");
        Privacy privacy{false};
        if (marksPrivateWindow(title, automation_->windowUserModelId(window).value_or(""))) {
            privacy.value = true;
        } else if (*engine == Engine::chromium) {
            privacy = chromiumPrivacy(window, application);
        }
        TabRead tab;
        if (privacy.failed) {
            // A search that did not answer is no absent sign; and after a timeout the next
            // call would wait as long again.
            tab.timedOut = true;
            return tab;
        }
        tab.isPrivate = privacy.value;
        if (tab.isPrivate == true) {
            return tab; // neither address nor title of a private window leaves the probe
        }
        if (std::string page = pageTitleOf(title); !page.empty()) {
            tab.pageTitle = std::move(page);
        }
        if (const auto field = addressField(window, *engine)) {
            // While the user types, the field holds the typed text, not the page's address.
            if (!field->hasKeyboardFocus && field->value && !field->value->empty()) {
                tab.url = field->value;
            }
        }
        return tab;
    }

private:
    // What is kept of a browser window: its address field, and whether it was seen to be an
    // Incognito window, which it stays for its life. A window not seen as one is searched
    // again at every read: a sign missed once (a toolbar still being built) must not let its
    // address out for good.
    struct Window {
        Automation::ElementPtr field;
        bool incognito = false;
    };

    Window& remembered(std::uint64_t window) {
        if (windows_.size() >= maxCachedWindows && !windows_.contains(window)) {
            windows_.clear();
        }
        return windows_[window];
    }

    // The window is still the application's and still has the title the tracker read: the
    // desktop's record and the tracker's may differ for a moment while events wait.
    bool isWindowMeant(std::uint64_t window, const RunningApplication& application,
                       const std::optional<std::string>& windowTitle) {
        const std::uint32_t owner = automation_->windowProcess(window);
        return owner != 0 &&
               (application.processIdentifier == 0 ||
                owner == static_cast<std::uint32_t>(application.processIdentifier)) &&
               automation_->windowTitle(window) == windowTitle;
    }

    // Stops at the first search that fails.
    Privacy chromiumPrivacy(std::uint64_t window, const RunningApplication& application) {
        if (remembered(window).incognito) {
            return {true};
        }
        const auto toolbar = automation_->findToolbar(window);
        if (toolbar.failed) {
            return unread;
        }
        if (!toolbar.value) {
            return {false}; // no toolbar, no sign: a web app or a pop-up
        }
        const auto buttons = automation_->buttonNames(*toolbar.value);
        if (buttons.failed) {
            return unread;
        }
        if (std::ranges::any_of(buttons.value, probe::IncognitoSigns::isSign)) {
            remembered(window).incognito = true;
            return {true};
        }
        const auto profile = automation_->profileButtonName(*toolbar.value);
        if (profile.failed) {
            return unread;
        }
        if (!profile.value) {
            return {false}; // no profile button known: the sign alone decides
        }
        // The profile button is searched by its class, the buttons by their control type: a
        // profile button exposed as another type, or past the buttons' bound, is seen only here.
        if (probe::IncognitoSigns::isSign(*profile.value)) {
            remembered(window).incognito = true;
            return {true};
        }
        if (probe::IncognitoSigns::isSingleProfileName(*profile.value)) {
            return {false};
        }
        const std::vector<std::string> names =
            profiles_->names(application.catalogueId().value_or(""));
        if (std::ranges::find(names, *profile.value) != names.end()) {
            return {false};
        }
        return {std::nullopt};
    }

    // The address comes only from the browser's own address field: Chromium's in its toolbar
    // (a window without one, an installed web app or a pop-up, has no address rather than a
    // field of the page), Firefox's by its automation id. A search that fails finds none, and
    // is the last.
    Automation::ElementPtr findAddressField(std::uint64_t window, Engine engine) {
        if (engine == Engine::gecko) {
            return automation_->findByAutomationId(window, "urlbar-input").value;
        }
        const auto toolbar = automation_->findToolbar(window);
        return toolbar.value ? automation_->findEdit(*toolbar.value).value : nullptr;
    }

    // The cached field, looked up again when it cannot be read (stale, or never found).
    std::optional<Automation::FieldState> addressField(std::uint64_t window, Engine engine) {
        if (const Automation::ElementPtr known = remembered(window).field) {
            if (auto state = automation_->read(*known)) {
                return state;
            }
        }
        Automation::ElementPtr field = findAddressField(window, engine);
        std::optional<Automation::FieldState> state;
        if (field) {
            state = automation_->read(*field);
        }
        remembered(window).field = state ? std::move(field) : nullptr;
        return state;
    }

    std::unique_ptr<Automation> automation_;
    std::unique_ptr<BrowserProfiles> profiles_;
    std::map<std::uint64_t, Window> windows_;
};

} // namespace

std::string pageTitleOf(std::string_view windowTitle) {
    for (const std::string_view name : browserNames) {
        for (const std::string_view separator : {" - ", " \u2014 "}) {
            const std::string tail = std::string(separator) + std::string(name);
            if (windowTitle.ends_with(tail)) {
                return std::string(windowTitle.substr(0, windowTitle.size() - tail.size()));
            }
        }
        if (windowTitle == name) {
            return {}; // a window with no page: the browser's name alone
        }
    }
    return std::string(windowTitle);
}

bool marksPrivateWindow(std::string_view windowTitle, std::string_view windowUserModelId) {
    return windowTitle.ends_with(probe::AccessibleBrowsers::geckoPrivateMarker) ||
           windowTitle.find("[InPrivate]") != std::string_view::npos ||
           windowUserModelId.ends_with(";PrivateBrowsingAUMID");
}

std::unique_ptr<TabReader> makeAddressBarTabs(std::unique_ptr<Automation> automation,
                                              std::unique_ptr<BrowserProfiles> profiles) {
    return std::make_unique<AddressBarTabs>(std::move(automation), std::move(profiles));
}

} // namespace platform::windows
