#include "Probe.hpp"

#include "ProbeCore/Timestamp.hpp"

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

void Probe::reportStatus() {
    accessibilityTrusted =
        platform_.accessibility.isProcessTrustedWithOptions(promptForAccessibility);
    writeStatusLine();
}

// Status lines bypass repeat suppression and leave lastEmitted alone.
void Probe::writeStatusLine() {
    const ProbeEvent status(ProbeEvent::Kind::status, now(), std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            accessibilityTrusted);
    try {
        platform_.streams.writeLine(status.jsonLine(), platform::LineKind::status);
    } catch (const EncodingError&) {
        // An event that cannot be encoded is dropped without a message.
    }
}

void Probe::start() {
    reportStatus();
    if (!accessibilityTrusted) {
        watchForAccessibilityGrant();
    }
    platform_.workspace.addActivationObserver(
        [weak = weak_from_this()](std::optional<platform::RunningApplication> app) {
            if (const auto probe = weak.lock()) {
                probe->switchTo(std::move(app));
            }
        });
    switchTo(platform_.workspace.frontmostApplication());
}

void Probe::snapshot() {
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
    ProbeEvent event(ProbeEvent::Kind::focus, now(), currentApp->bundleIdentifier,
                     currentApp->localizedName,
                     pid != 0 ? std::optional<std::int32_t>(pid) : std::nullopt);

    if (accessibilityTrusted && appElement) {
        if (const platform::ElementRef window = focusedWindow(*appElement)) {
            event.title = title(*window);
        }
    }

    addActiveTab(event);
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
