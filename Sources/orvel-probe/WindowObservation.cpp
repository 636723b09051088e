// The accessibility observer on the current application and its focused window.
#include "AccessibilityNames.hpp"
#include "Probe.hpp"

#include <array>

namespace probe {
namespace {

using platform::ax::focusedWindowChanged;
using platform::ax::mainWindowChanged;
using platform::ax::titleChanged;

// An application that is still launching answers registrations with "cannot complete" (a
// timeout to the probe) for a moment; it is tried again after each of these delays, as long as
// it stays the current application.
constexpr std::array<double, 5> observerRetryDelays = {0.1, 0.25, 0.5, 1.0, 2.0};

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
        if (created.result == platform::AxResult::timedOut) {
            retryObserverLater();
        }
        return;
    }
    auto& accessibility = platform_.accessibility;
    const platform::AxResult registered =
        accessibility.addNotification(*created.observer, *appElement, focusedWindowChanged);
    (void)accessibility.addNotification(*created.observer, *appElement, mainWindowChanged);
    accessibility.addRunLoopSource(*created.observer);
    observer = std::move(created.observer);
    observeFocusedWindowTitle();
    if (registered == platform::AxResult::timedOut) {
        retryObserverLater();
    }
}

void Probe::retryObserverLater() {
    if (observerRetries >= observerRetryDelays.size()) {
        return; // given up: the next activation tries again
    }
    observerRetryTimer = platform_.mainLoop.scheduleRepeatingTimer(
        observerRetryDelays.at(observerRetries++), [weak = weak_from_this()] {
            if (const auto probe = weak.lock()) {
                probe->observerRetryTimer.reset(); // once: the next delay is set by the retry
                probe->noteChange(&Pending::observerRetry);
            }
        });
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

// Only records: the tracker acts once the platform's call has returned (runPending).
void Probe::observerCallback(std::string_view notification) {
    if (notification == focusedWindowChanged || notification == mainWindowChanged) {
        noteChange(&Pending::focusedWindowChanged);
    } else {
        noteChange(&Pending::refresh);
        readTabAgainSoon();
    }
}

// Releasing the observer ends its registrations, the window's title registration included: no
// call of its own goes to an application that may not answer.
void Probe::dropObserver() {
    if (observer) {
        platform_.accessibility.removeRunLoopSource(*observer);
    }
    observer.reset();
    observedWindow.reset();
}

void Probe::detachObserver() {
    dropObserver();
    appElement.reset();
    browserTimer.reset(); // destroying a timer invalidates it
    tabSettleTimer.reset();
    observerRetryTimer.reset();
    observerRetries = 0;
}

platform::ElementRef Probe::focusedWindow(const platform::Element& of) {
    auto read = platform_.accessibility.copyAttributeValue(of, platform::ax::focusedWindow);
    if (read.result != platform::AxResult::success) {
        return nullptr;
    }
    const platform::ElementRef* window = platform::asElement(read.value);
    return window != nullptr ? *window : nullptr;
}

} // namespace probe
