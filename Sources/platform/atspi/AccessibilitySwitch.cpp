#include "AccessibilitySwitch.hpp"

#include "BusLauncher.hpp"

namespace platform::atspi {

std::optional<bool> accessibilitySwitchedOff(std::chrono::steady_clock::time_point deadline) {
    constexpr std::chrono::milliseconds answerTimeout{250};
    auto launcher = BusLauncher::find(answerTimeout, deadline);
    if (!launcher) {
        return std::nullopt;
    }
    const auto enabled = launcher->enabled();
    if (!enabled) {
        return std::nullopt;
    }
    return !*enabled;
}

} // namespace platform::atspi
