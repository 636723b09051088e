// The desktops this build can run on, as a table tried in order at run time; headless comes
// last and always starts. Adding a desktop is its folder and one line here.
#pragma once

#include "Platform.hpp"

#include <memory>
#include <span>
#include <string_view>

namespace probe {

struct DesktopOptions {
    bool elementTree = false; // the window dump reads the accessibility tree
    // Where a desktop says what the user can do about it (set by chooseDesktop).
    platform::StandardStreams* errors = nullptr;
};

struct Backend {
    std::string_view name;
    // Whether this desktop is meant to be here (its socket or display is named); one that is
    // not is passed over without a word, unless forced.
    bool (*named)();
    // The desktop, or null when it cannot start here.
    std::unique_ptr<platform::Desktop> (*create)(const DesktopOptions& options);
    // What the probe says on standard error when it cannot.
    std::string_view unavailable;
    // Whether it says so when the desktop was not forced. A Wayland display without the
    // protocol a source needs is common (KDE Plasma, GNOME) and the next desktop says more.
    bool sayWhenPassedOver;
};

[[nodiscard]] std::span<const Backend> backends();

// The first desktop of the table that is named here and starts; with forced (ORVEL_BACKEND)
// the one of that name. An unknown name, or a forced desktop that cannot start, is said on
// errors and gives the headless desktop: the probe always runs.
[[nodiscard]] std::unique_ptr<platform::Desktop> chooseDesktop(std::string_view forced,
                                                               const DesktopOptions& options,
                                                               platform::StandardStreams& errors);

} // namespace probe
