// The accessibility observer on the current application and its focused window.
#include "AccessibilityNames.hpp"
#include "Probe.hpp"

namespace probe {
namespace {

using platform::ax::focusedWindowChanged;
using platform::ax::mainWindowChanged;
using platform::ax::titleChanged;

} // namespace

void Probe::attachObserver() {
    if (!accessibilityTrusted || !currentApp || !appElement) {
        return;
    }
    // The callback holds a weak reference: it does nothing once the Probe is gone, and keeps
    // the Probe alive for the whole call otherwise.
    auto created = platform_.accessibility.createObserver(
        currentApp->processIdentifier,
        [weak = weak_from_this()](platform::Observer&, const platform::Element&,
                                  std::string_view notification) {
            if (const auto probe = weak.lock()) {
                probe->observerCallback(notification);
            }
        });
    if (created.result != platform::AxResult::success || !created.observer) {
        return;
    }
    auto& accessibility = platform_.accessibility;
    (void)accessibility.addNotification(*created.observer, *appElement, focusedWindowChanged);
    (void)accessibility.addNotification(*created.observer, *appElement, mainWindowChanged);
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
        (void)platform_.accessibility.addNotification(*observer, *observedWindow, titleChanged);
    }
}

void Probe::observerCallback(std::string_view notification) {
    if (notification == focusedWindowChanged || notification == mainWindowChanged) {
        observeFocusedWindowTitle();
    }
    refresh();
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
    auto read = platform_.accessibility.copyAttributeValue(of, platform::ax::focusedWindow);
    if (read.result != platform::AxResult::success) {
        return nullptr;
    }
    const platform::ElementRef* window = platform::asElement(read.value);
    return window != nullptr ? *window : nullptr;
}

std::optional<std::string> Probe::title(const platform::Element& of) {
    auto read = platform_.accessibility.copyAttributeValue(of, platform::ax::title);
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
