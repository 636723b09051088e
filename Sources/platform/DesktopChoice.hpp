// How the probe finds its desktop: every desktop folder describes itself in one DesktopChoice
// (NAME/Desktop.cpp), and the build lists the folders it compiled, in the order they are
// tried (Sources/platform/CMakeLists.txt). Nothing outside a desktop's folder names it.
#pragma once

#include "Environment.hpp"
#include "Platform.hpp"

#include <memory>
#include <string_view>

namespace platform {

struct DesktopOptions {
    bool elementTree = false; // the window dump reads the accessibility tree
    // ORVEL_BACKEND named this desktop: it was not chosen by looking around.
    bool forced = false;
    // Where a desktop says what the user can do about it.
    StandardStreams* errors = nullptr;
};

struct DesktopChoice {
    std::string_view name;
    // Whether this desktop is meant to be here (its socket or display is named); one that is
    // not is passed over without a word, unless forced.
    bool (*named)();
    // The desktop, or null when it cannot start here.
    std::unique_ptr<Desktop> (*create)(const DesktopOptions& options);
    // What the probe says on standard error when it cannot.
    std::string_view unavailable;
    // Whether it says so when the desktop was not forced. A Wayland display without the
    // protocol a source needs is common (KDE Plasma, GNOME) and the next desktop says more.
    bool sayWhenPassedOver;
};

inline bool alwaysNamed() {
    return true;
}

} // namespace platform
