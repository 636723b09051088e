// Waits for the accessibility permission when the probe started without it, and adopts the
// frontmost application again once it is granted.
#include "Probe.hpp"

namespace probe {
namespace {

constexpr double accessibilityPollSeconds = 3.0;

} // namespace

void Probe::watchForAccessibilityGrant() {
    accessibilityTimer = platform_.mainLoop.scheduleRepeatingTimer(
        accessibilityPollSeconds, [weak = weak_from_this()] {
            if (const auto probe = weak.lock()) {
                probe->noteChange(&Pending::grantCheck);
            }
        });
}

void Probe::accessibilityTick() {
    if (accessibilityTrusted || !platform_.accessibility.isProcessTrusted()) {
        return;
    }
    accessibilityTrusted = true;
    // Destroying a timer invalidates it. Doing so inside its own tick is safe: every desktop
    // keeps the firing closure alive until it returns.
    accessibilityTimer.reset();
    writeStatusLine();
    switchTo(platform_.workspace.frontmostApplication());
}

} // namespace probe
