// The accessibility observer on the current application and its focused window.
#include "Probe.hpp"

namespace probe {
namespace {

constexpr std::string_view focusedWindowChanged = "AXFocusedWindowChanged";
constexpr std::string_view mainWindowChanged = "AXMainWindowChanged";
constexpr std::string_view titleChanged = "AXTitleChanged";

} // namespace

void Probe::attachObserver() {
    if (!accessibilityTrusted || !currentApp || !appElement) {
        return;
    }
    auto created =
        platform_.accessibility.createObserver(currentApp->processIdentifier, &observerCallback);
    if (created.result != platform::AxResult::success || !created.observer) {
        return;
    }
    auto& accessibility = platform_.accessibility;
    (void)accessibility.addNotification(*created.observer, *appElement, focusedWindowChanged, this);
    (void)accessibility.addNotification(*created.observer, *appElement, mainWindowChanged, this);
    accessibility.addRunLoopSource(*created.observer);
    observer = std::move(created.observer);
    observeFocusedWindowTitle();
}

void Probe::observeFocusedWindowTitle() {
    if (!observer || !appElement) {
        return;
    }
    if (observedWindow) {
        (void)platform_.accessibility.removeNotification(*observer, *observedWindow, titleChanged);
    }
    // Moved even when the focused window is the same element: window elements are never
    // compared.
    observedWindow = focusedWindow(*appElement);
    if (observedWindow) {
        (void)platform_.accessibility.addNotification(*observer, *observedWindow, titleChanged,
                                                      this);
    }
}

void Probe::observerCallback(platform::Observer&, const platform::Element&,
                             std::string_view notification, void* context) {
    if (context == nullptr) {
        return;
    }
    // Keeps the Probe alive for the whole call; a Probe already being destroyed is skipped.
    const auto probe = static_cast<Probe*>(context)->weak_from_this().lock();
    if (!probe) {
        return;
    }
    if (notification == focusedWindowChanged || notification == mainWindowChanged) {
        probe->observeFocusedWindowTitle();
    }
    probe->refresh();
}

void Probe::detachObserver() {
    if (observer) {
        if (observedWindow) {
            (void)platform_.accessibility.removeNotification(*observer, *observedWindow,
                                                             titleChanged);
        }
        platform_.accessibility.removeRunLoopSource(*observer);
    }
    observer.reset();
    observedWindow.reset();
    appElement.reset();
    browserTimer.reset(); // destroying a timer invalidates it
}

platform::ElementRef Probe::focusedWindow(const platform::Element& of) {
    auto read = platform_.accessibility.copyAttributeValue(of, "AXFocusedWindow");
    if (read.result != platform::AxResult::success) {
        return nullptr;
    }
    const platform::ElementRef* window = platform::asElement(read.value);
    return window != nullptr ? *window : nullptr;
}

std::optional<std::string> Probe::title(const platform::Element& of) {
    auto read = platform_.accessibility.copyAttributeValue(of, "AXTitle");
    if (read.result != platform::AxResult::success || !read.value) {
        return std::nullopt;
    }
    auto* text = std::get_if<std::string>(&*read.value);
    if (text == nullptr || text->empty()) {
        return std::nullopt;
    }
    return std::move(*text);
}

} // namespace probe
