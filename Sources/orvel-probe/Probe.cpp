#include "Probe.hpp"

#include "ProbeCore/Timestamp.hpp"

#include <utility>

namespace probe {
namespace {

constexpr float messagingTimeoutSeconds = 0.5F;

} // namespace

std::shared_ptr<Probe> Probe::make(platform::Platform& platform, bool promptForAccessibility) {
    return std::make_shared<Probe>(Token{}, platform, promptForAccessibility);
}

Probe::Probe(Token, platform::Platform& platform, bool promptForAccessibility)
    : platform_(platform), promptForAccessibility(promptForAccessibility) {}

// The Probe lives as long as the process; should it end sooner, its observer must not stay
// in the run loop with a context pointer to it.
Probe::~Probe() {
    detachObserver();
}

std::int64_t Probe::now() const {
    return timestampMilliseconds(platform_.mainLoop.now());
}

// The system-wide element's timeout is the process's default: it bounds the calls on window
// elements too, which a timeout set on the application element alone does not reach.
void Probe::boundAccessibilityCalls() {
    if (const platform::ElementRef systemWide = platform_.accessibility.createSystemWide()) {
        (void)platform_.accessibility.setMessagingTimeout(*systemWide, messagingTimeoutSeconds);
    }
}

void Probe::reportStatus() {
    accessibilityTrusted =
        platform_.accessibility.isProcessTrustedWithOptions(promptForAccessibility);
    writeStatusLine();
}

// Status lines bypass repeat suppression and leave lastEmitted alone.
void Probe::writeStatusLine() {
    const ProbeEvent status{
        .type = ProbeEvent::Kind::status, .ts = now(), .accessibility = accessibilityTrusted};
    try {
        platform_.streams.writeLine(status.jsonLine(), platform::LineKind::status);
    } catch (const EncodingError&) {
        // An event that cannot be encoded is dropped without a message.
    }
}

void Probe::start() {
    boundAccessibilityCalls();
    reportStatus();
    if (!accessibilityTrusted) {
        watchForAccessibilityGrant();
    }
    platform_.workspace.addActivationObserver(
        [weak = weak_from_this()](std::optional<platform::RunningApplication> app) {
            if (const auto probe = weak.lock()) {
                probe->noteActivation(std::move(app));
            }
        });
    // The first switch is a run like any other: an activation the desktop delivers while it
    // waits (inside the first tab script) is acted on after it, never inside it.
    pending = Pending{};
    pending.activation = platform_.workspace.frontmostApplication();
    runPending();
}

void Probe::snapshot() {
    boundAccessibilityCalls();
    reportStatus();
    currentApp = platform_.workspace.frontmostApplication();
    if (currentApp) {
        appElement = platform_.accessibility.createApplication(currentApp->processIdentifier);
        if (appElement) {
            (void)platform_.accessibility.setMessagingTimeout(*appElement, messagingTimeoutSeconds);
        }
    }
    refresh();
}

void Probe::noteActivation(std::optional<platform::RunningApplication> app) {
    pending = Pending{};
    pending.activation = std::move(app);
    noteChange(nullptr);
}

// Records a change (none: only asks for a run) and posts one run of the tracker, unless one is
// posted already.
void Probe::noteChange(bool Pending::*change) {
    if (change != nullptr) {
        pending.*change = true;
    }
    if (runPosted) {
        return;
    }
    runPosted = true;
    platform_.mainLoop.postToMainThread([weak = weak_from_this()] {
        if (const auto probe = weak.lock()) {
            probe->runPending();
        }
    });
}

// Acts on everything recorded, including what is recorded while it acts. A run posted while
// the tracker acts (a loop that serves posted work inside a platform call) only returns: the
// acting run takes over what it would have done.
void Probe::runPending() {
    runPosted = false;
    if (running) {
        return;
    }
    running = true;
    while (pending.any()) {
        const Pending now = std::exchange(pending, Pending{});
        if (now.grantCheck) {
            accessibilityTick();
        }
        if (now.activation) {
            switchTo(*now.activation);
            continue; // the switch leaves the previous application and refreshes
        }
        if (now.observerRetry && currentApp) {
            dropObserver();
            attachObserver();
        } else if (now.focusedWindowChanged) {
            observeFocusedWindowTitle();
        }
        if (now.refresh || now.observerRetry || now.focusedWindowChanged) {
            refresh();
        }
    }
    running = false;
}

void Probe::switchTo(std::optional<platform::RunningApplication> app) {
    detachObserver();
    currentApp = std::move(app);
    if (!currentApp) {
        return;
    }
    appElement = platform_.accessibility.createApplication(currentApp->processIdentifier);
    if (appElement) {
        (void)platform_.accessibility.setMessagingTimeout(*appElement, messagingTimeoutSeconds);
    }
    attachObserver();
    updateBrowserTimer();
    refresh();
}

void Probe::refresh() {
    if (!currentApp) {
        return;
    }
    const platform::ProcessId pid = currentApp->processIdentifier;
    ProbeEvent event{.type = ProbeEvent::Kind::focus,
                     .ts = now(),
                     .bundleId = currentApp->bundleIdentifier,
                     .app = currentApp->localizedName,
                     .pid = pid != 0 ? std::optional<std::int32_t>(pid) : std::nullopt};

    platform::ElementRef window;
    if (accessibilityTrusted && appElement) {
        window = focusedWindow(*appElement);
        if (window) {
            auto facts = platform_.accessibility.windowFacts(*window);
            event.title = std::move(facts.title);
            event.windowId = std::move(facts.windowId);
        }
    }

    if (isBrowser(*currentApp)) { // which has a bundle identifier
        const PrivacyEvidence privacy = addActiveTab(event, window);
        emitIfChanged(passPrivacyGate(event, decidePrivacy(privacy)));
        return;
    }
    emitIfChanged(event.redactedIfPrivate());
}

void Probe::emitIfChanged(const ProbeEvent& event) {
    if (lastEmitted && lastEmitted->hasSameState(event)) {
        return;
    }
    lastEmitted = event;
    std::string line;
    try {
        line = event.jsonLine();
    } catch (const EncodingError&) {
        return; // lastEmitted stays replaced, so the same state is not tried again
    }
    platform_.streams.writeLine(line, platform::LineKind::focus);
}

} // namespace probe
