// The focus tracker: follows the frontmost application, builds its focus events and writes
// each new state as one line.
#pragma once

#include "Platform.hpp"
#include "PrivacyGate.hpp"
#include "ProbeCore/Browsers.hpp"
#include "ProbeCore/ProbeEvent.hpp"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace probe {

class Probe : public std::enable_shared_from_this<Probe> {
public:
    // Construction has no side effects. The Probe must be owned by a shared_ptr, since the
    // callbacks it registers hold weak references to it.
    static std::shared_ptr<Probe> make(platform::Platform& platform, bool promptForAccessibility);

    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe();

    // Run mode: status line, permission watch if needed, activation handler, first focus line.
    void start();
    // One-shot mode: status line and at most one focus line; registers and starts nothing.
    void snapshot();

private:
    struct Token {};

public:
    Probe(Token, platform::Platform& platform, bool promptForAccessibility);

private:
    // What the desktop reported since the tracker last acted. Platform callbacks only record
    // here and post one run of the tracker: a platform call that lets the desktop deliver
    // events while it waits (a COM call into a browser, an AppleScript's nested run loop) must
    // never run the tracker inside itself, where a nested switch would write its line first
    // and the outer one an older state after it.
    struct Pending {
        // An activation, with its application or none; it supersedes whatever came before.
        std::optional<std::optional<platform::RunningApplication>> activation;
        bool focusedWindowChanged = false;
        bool refresh = false;
        bool grantCheck = false;
        bool observerRetry = false;
        [[nodiscard]] bool any() const {
            return activation || focusedWindowChanged || refresh || grantCheck || observerRetry;
        }
    };
    void noteActivation(std::optional<platform::RunningApplication> app);
    void noteChange(bool Pending::*change);
    void runPending();

    void boundAccessibilityCalls();
    void reportStatus();
    void writeStatusLine();
    void switchTo(std::optional<platform::RunningApplication> app);
    void refresh();
    void emitIfChanged(const ProbeEvent& event);
    [[nodiscard]] std::int64_t now() const;

    // Window observation.
    void attachObserver();
    void detachObserver();
    void dropObserver();
    void retryObserverLater();
    void observeFocusedWindowTitle();
    [[nodiscard]] platform::ElementRef focusedWindow(const platform::Element& of);
    void observerCallback(std::string_view notification);

    // Browser tabs.
    [[nodiscard]] bool isBrowser(const platform::RunningApplication& app) const;
    // Adds the active tab to a catalogued browser's event, and tells what is known of the
    // window's privacy for the gate every such line passes (PrivacyGate.hpp).
    [[nodiscard]] PrivacyEvidence addActiveTab(ProbeEvent& event,
                                               const platform::ElementRef& window);
    [[nodiscard]] std::optional<bool> knownPrivacy(const platform::ElementRef& window);
    // What a read or title found the window to be is kept for the reads that fail later.
    void rememberPrivacy(const platform::ElementRef& window, const PrivacyEvidence& evidence);
    void noteTree(const std::string& bundleId, bool available);
    [[nodiscard]] BrowserInfo browserInfo(CataloguedBundleId bundleId, BrowserFamily family);
    void updateBrowserTimer();
    void readTabAgainSoon(std::size_t step = 0);

    // Permission watch.
    void watchForAccessibilityGrant();
    void accessibilityTick();

    platform::Platform& platform_;

    const bool promptForAccessibility;
    std::optional<platform::RunningApplication> currentApp;
    platform::ElementRef appElement;
    std::unique_ptr<platform::Observer> observer;
    platform::ElementRef observedWindow;
    std::unique_ptr<platform::Timer> browserTimer;
    std::unique_ptr<platform::Timer> tabSettleTimer;
    std::unique_ptr<platform::Timer> accessibilityTimer;
    // An application still launching refuses registration for a moment: the observer is tried
    // again after each delay while it stays current.
    std::unique_ptr<platform::Timer> observerRetryTimer;
    std::size_t observerRetries = 0;
    Pending pending;
    bool runPosted = false;
    bool running = false;
    bool accessibilityTrusted = false;
    std::optional<ProbeEvent> lastEmitted;
    std::map<std::string, std::unique_ptr<platform::Script>, std::less<>> scripts;
    // Tab reader only: since when each browser's tree has been missing, and the browsers whose
    // missing tree has been said already.
    std::map<std::string, std::int64_t, std::less<>> treeMissingSince;
    std::set<std::string, std::less<>> browsersWithoutTree;
    // Browser windows known as private or read as not private: a read that fails or comes too
    // late keeps what was known, so a private window is never named because its browser was
    // busy, its tree went or the accessibility switch was turned off.
    struct KnownWindow {
        platform::ElementRef window;
        bool isPrivate = false;
    };
    std::vector<KnownWindow> knownWindows;
    [[nodiscard]] std::vector<KnownWindow>::iterator
    knownWindow(const platform::ElementRef& window);
    bool scriptFailed = false; // the last tab script could not be made or run
};

} // namespace probe
