#include "AddressBarTabs.hpp"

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

class AddressBarTabs final : public TabReader {
public:
    explicit AddressBarTabs(std::unique_ptr<Automation> automation)
        : automation_(std::move(automation)) {}

    TabRead activeTab(const RunningApplication& application,
                      const std::optional<std::string>& windowTitle) override {
        const auto engine =
            probe::AccessibleBrowsers::engine(application.bundleIdentifier.value_or(""));
        const std::uint64_t window = automation_->foregroundWindow();
        if (!engine || window == 0) {
            return {};
        }
        const std::string title = windowTitle.value_or("");
        const bool isPrivate =
            marksPrivateWindow(title, automation_->windowUserModelId(window).value_or("")) ||
            (*engine == Engine::chromium && showsIncognitoMarker(window));
        TabRead tab;
        tab.isPrivate = isPrivate;
        if (isPrivate) {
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
    // What is kept of a browser window: its address field, and whether it is an Incognito
    // window, which it stays for its life (searching the whole tree for the marker is costly).
    struct Window {
        Automation::ElementPtr field;
        std::optional<bool> incognito;
    };

    Window& remembered(std::uint64_t window) {
        if (windows_.size() >= maxCachedWindows && !windows_.contains(window)) {
            windows_.clear();
        }
        return windows_[window];
    }

    bool showsIncognitoMarker(std::uint64_t window) {
        Window& known = remembered(window);
        if (!known.incognito) {
            known.incognito = automation_->showsIncognitoMarker(window);
        }
        return *known.incognito;
    }

    // The cached field, looked up again when it has gone stale (or was never found).
    std::optional<Automation::FieldState> addressField(std::uint64_t window, Engine engine) {
        Window& known = remembered(window);
        if (known.field) {
            if (auto state = automation_->read(*known.field)) {
                return state;
            }
            known.field.reset();
        }
        auto field = automation_->findAddressField(window, engine);
        if (!field) {
            return std::nullopt;
        }
        auto state = automation_->read(*field);
        if (state) {
            known.field = std::move(field);
        }
        return state;
    }

    std::unique_ptr<Automation> automation_;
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
    return windowTitle.ends_with("Private Browsing") ||
           windowTitle.find("[InPrivate]") != std::string_view::npos ||
           windowUserModelId.ends_with(";PrivateBrowsingAUMID");
}

std::unique_ptr<TabReader> makeAddressBarTabs(std::unique_ptr<Automation> automation) {
    return std::make_unique<AddressBarTabs>(std::move(automation));
}

} // namespace platform::windows
